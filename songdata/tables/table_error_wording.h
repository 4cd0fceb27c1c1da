#pragma once

#include "songdata/tables/table_error.h"

#include <array>

// How each kind of table failure is said: in the window's Japanese, one
// sentence, and in torvin-cli's English, one line without its "torvin-cli: ".
// In both, %1 is the document's address and %2 the problem's detail (a
// status, a count, the system's words) where the kind has one. Both
// languages stand in one row per kind, so that a kind cannot be worded in
// one and forgotten in the other; the compiler checks that every kind has
// its row, in order. FileFailed is said by the file messages.
struct TableErrorWording
{
    TableError kind;
    const char16_t* japanese;
    const char* english;
};

inline constexpr std::array<TableErrorWording, tableErrorKinds> tableErrorWordings{{
    {TableError::None, u"", ""},
    {TableError::NoTableInPage, u"「%1」は難易度表ではありません (bmstable の指定がありません)。",
     "%1 is not a difficulty table: the page names no <meta name=\"bmstable\"> header"},
    {TableError::NotJson, u"「%1」は JSON として読めないため、難易度表として使えません。",
     "%1 is not a difficulty table: it is not valid JSON"},
    {TableError::NotAHeader, u"「%1」は難易度表のヘッダーではありません (data_url がありません)。",
     "%1 is not a difficulty table header: it has no data_url"},
    {TableError::NotEntries, u"「%1」は難易度表のデータではありません (譜面の一覧がありません)。",
     "%1 is not difficulty table data: it is not a list of charts"},
    {TableError::TooLarge, u"「%1」は難易度表としては大きすぎるため、読み込みを止めました。",
     "%1 is too large for a difficulty table"},
    {TableError::UnsupportedScheme,
     u"「%1」は読み込めません。読めるのは http、https とこのコンピューターのファイルだけです。",
     "%1 cannot be fetched: only http, https and local files are read"},
    {TableError::NoHost, u"「%1」を取得できません。アドレスにサーバー名がありません。",
     "%1 cannot be fetched: the address names no host"},
    {TableError::HostNotFound, u"「%1」を取得できません。サーバー %2 が見つかりません。",
     "%1 cannot be fetched: the host %2 is not known"},
    {TableError::HttpStatus, u"「%1」を取得できません。サーバーがエラー %2 を返しました。",
     "%1 cannot be fetched: the server answered %2"},
    {TableError::TimedOut, u"「%1」を取得できません。時間内に応答がありませんでした。",
     "%1 cannot be fetched: no answer in time"},
    {TableError::TooManyRedirects, u"「%1」を取得できません。転送が %2 回を超えました。",
     "%1 cannot be fetched: more than %2 redirects"},
    {TableError::CannotUnpack,
     u"「%1」を取得できません。圧縮されたデータを展開できませんでした "
     u"(壊れているか、展開すると大きすぎます)。",
     "%1 cannot be fetched: its compressed body cannot be unpacked (it is damaged, or unpacks "
     "to far more than was sent)"},
    {TableError::NetworkFailed, u"「%1」を取得できません (%2)。", "%1 cannot be fetched: %2"},
    {TableError::FileFailed, u"", ""},
    {TableError::Cancelled, u"「%1」の取得を中止しました。", "fetching %1 was cancelled"},
}};

constexpr bool everyTableErrorInOrder()
{
    for (int k = 0; k < tableErrorKinds; ++k) {
        if (int(tableErrorWordings[std::size_t(k)].kind) != k)
            return false;
    }
    return true;
}
static_assert(everyTableErrorInOrder(), "one row per TableError, in the order of the enum");

constexpr const TableErrorWording& wordingOf(TableError kind)
{
    return tableErrorWordings[std::size_t(kind)];
}
