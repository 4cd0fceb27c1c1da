/*
 * Words the outcome of a continuation from its counts alone, as one or more Japanese sentences
 * joined without spaces.
 */
#include "ui/continued_lists.h"

QString continuedMessage(const ContinuedLists& done)
{
    QString text;
    const QString lists =
        done.lists > 1 ? QStringLiteral("リスト %1 件").arg(done.lists) : QStringLiteral("リスト");
    if (done.records == 0) {
        text = done.lists > 1 ? QStringLiteral("%1には曲がありません。").arg(lists)
                              : QStringLiteral("このリストには曲がありません。");
    } else {
        // Each arg fills the lowest-numbered marker left, so the calls must keep this order.
        text = QStringLiteral("%1の %2 曲のうち %3 曲をマークしました。")
                   .arg(lists)
                   .arg(done.records)
                   .arg(done.newlyMarked);
        if (done.alreadyMarked > 0)
            text += QStringLiteral("%1 曲はマーク済みでした。").arg(done.alreadyMarked);
        if (done.notFound > 0)
            text += QStringLiteral("%1 曲はこのデータベースにありません。").arg(done.notFound);
    }
    // Outside the branch because a list without one whole record can still have cut bytes: both
    // sentences then appear.
    if (done.cutBytes > 0)
        text += QStringLiteral("最後の %1 バイトは 1 曲分に満たないため読み飛ばしました。")
                    .arg(done.cutBytes);
    return text;
}
