#include "ui/table_message.h"

#include "ui/file_message.h"

QString tableMessage(const TableProblem& problem)
{
    const QString at = QStringLiteral("「%1」").arg(problem.address);
    switch (problem.kind) {
    case TableError::None:
        return {};
    case TableError::NoTableInPage:
        return QStringLiteral("%1は難易度表ではありません (bmstable の指定がありません)。").arg(at);
    case TableError::NotJson:
        return QStringLiteral("%1は JSON として読めないため、難易度表として使えません。").arg(at);
    case TableError::NotAHeader:
        return QStringLiteral("%1は難易度表のヘッダーではありません (data_url がありません)。")
            .arg(at);
    case TableError::NotEntries:
        return QStringLiteral("%1は難易度表のデータではありません (譜面の一覧がありません)。")
            .arg(at);
    case TableError::TooLarge:
        return QStringLiteral("%1は難易度表としては大きすぎるため、読み込みを止めました。").arg(at);
    case TableError::UnsupportedScheme:
        return QStringLiteral("%1は読み込めません。読めるのは http、https とこのコンピューターの"
                              "ファイルだけです。")
            .arg(at);
    case TableError::NoHost:
        return QStringLiteral("%1を取得できません。アドレスにサーバー名がありません。").arg(at);
    case TableError::HostNotFound:
        return QStringLiteral("%1を取得できません。サーバー %2 が見つかりません。")
            .arg(at, problem.detail);
    case TableError::HttpStatus:
        return QStringLiteral("%1を取得できません。サーバーがエラー %2 を返しました。")
            .arg(at, problem.detail);
    case TableError::TimedOut:
        return QStringLiteral("%1を取得できません。時間内に応答がありませんでした。").arg(at);
    case TableError::TooManyRedirects:
        return QStringLiteral("%1を取得できません。転送が %2 回を超えました。")
            .arg(at, problem.detail);
    case TableError::CannotUnpack:
        return QStringLiteral("%1を取得できません。圧縮されたデータを展開できません"
                              "でした (壊れているか、展開すると大きすぎます)。")
            .arg(at);
    case TableError::NetworkFailed:
        return QStringLiteral("%1を取得できません (%2)。").arg(at, problem.detail);
    case TableError::FileFailed:
        return fileMessage(problem.file);
    case TableError::Cancelled:
        return QStringLiteral("%1の取得を中止しました。").arg(at);
    }
    return {};
}
