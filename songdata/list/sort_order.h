#pragma once

// The direction of a sort, for the whole list. Rows whose cells compare
// equal keep their order in both.
enum class SortOrder { Ascending = 0, Descending = 1 };
