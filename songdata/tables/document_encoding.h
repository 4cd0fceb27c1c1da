#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The UTF-8 text of a table's document as its author wrote it. JSON is
// UTF-8, yet tables saved by hand or made by older scripts come in UTF-16
// (with a byte order mark or without) or in Shift_JIS, and a server may name
// another character set in its Content-Type. In turn: a byte order mark
// (UTF-8 or UTF-16), UTF-16 told by the zero bytes of its first character,
// valid UTF-8 as it is (whatever the server named), the character set the
// server named where the platform decodes it (EUC-JP), UTF-8 with a stray
// byte or two (each shown as U+FFFD) where the server named UTF-8 or nine
// in ten of its characters beyond ASCII are whole, and anything else as
// code page 932 (Shift_JIS). A UTF-8 byte order mark is dropped.
QByteArray documentUtf8(const QByteArray& bytes, QByteArrayView charset = {});

// The charset parameter of a Content-Type ("text/html; charset=Shift_JIS"),
// without quotes; empty when it names none.
QByteArray contentTypeCharset(QByteArrayView contentType);
