#pragma once

#include <cstddef>
#include <functional>

// The most parts a step is cut into, whatever the machine, so that a part's
// or a bucket's number fits in 16 bits.
inline constexpr std::size_t maxParts = 1024;

// How many threads a step may use: the machine's cores as they are now, at
// least one and at most maxParts. The answer can change while a step runs (a
// container's CPU set resized, a core taken offline), so a step reads it once,
// through Parts, and keeps to that.
std::size_t workerCount();

// For tests: every later reading of the worker count asks count, as a CPU set
// resized while a step runs answers differently; nullptr asks the machine again.
void setWorkerCountForTesting(std::size_t (*count)());

// The parts of one step: [0, count) cut in order into at most workerCount()
// parts of at least minimumPart each (one part when count is shorter), fixed
// when made. A step that keeps anything per part (counts, offsets, rooms)
// sizes it by one Parts and hands that same value to each of its passes, so
// its passes and its arrays always agree on how many parts there are.
class Parts
{
public:
    Parts(std::size_t count, std::size_t minimumPart);

    std::size_t size() const { return m_size; }
    std::size_t count() const { return m_count; }
    std::size_t begin(std::size_t part) const { return m_count * part / m_size; }
    std::size_t end(std::size_t part) const { return begin(part + 1); }

private:
    std::size_t m_count;
    std::size_t m_size;
};

// Calls work(part, begin, end) for every part of parts, side by side on the
// machine's cores (the calling thread among them), and returns when all are
// done. The first exception a part throws is thrown again here once every
// thread has ended. A part never runs on a thread that cannot be started: the
// calling thread then does it.
void parallelFor(
    const Parts& parts,
    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)>& work);

// The same for a step that keeps nothing per part: the parts of
// Parts(count, minimumPart), each given as work(begin, end).
void parallelFor(std::size_t count, std::size_t minimumPart,
                 const std::function<void(std::size_t begin, std::size_t end)>& work);

// Calls work(item) for every item of 0 … count - 1, side by side, each
// thread taking the next item left as soon as it is done with one. A thread
// whose core runs slower for a while (shared with other work, as the cores
// of a virtual machine are) then takes fewer items instead of holding the
// step up with a fixed share: the items are for steps whose result does not
// depend on which thread did which item. The first exception an item throws
// is thrown again here; no item is started after it.
void parallelForEach(std::size_t count, const std::function<void(std::size_t item)>& work);
