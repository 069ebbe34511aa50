/*
 * Makes the joiner's list text and its command line, and turns the joiner's output into one
 * outcome per input position. Output can arrive in pieces, so lines are parsed only once they are
 * complete.
 */
#include "join/JoinerDecode.h"

namespace JoinerDecode {

QString LinkName(int position)
{
    // Six digits, zero-padded: position 12 gives "000012.webp".
    return QStringLiteral("%1.webp").arg(position, 6, 10, QLatin1Char('0'));
}

QString ListText(const JoinPlan::LayoutOptions &layout, const JoinPlan::Background &background,
                 const QStringList &links)
{
    // The full-size join keeps transparency unless a colour that shows is asked for.
    const QString colour = JoinPlan::ListColour(background);
    // One grid line of layout words comes first, then one link per line, with every line ended by
    // "\r\n".
    QString text = QStringLiteral("grid %1 %2 %3 %4 %5\r\n")
                       .arg(layout.vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"))
                       .arg(layout.across)
                       .arg(layout.gap)
                       .arg(JoinPlan::AlignWord(layout.align), colour);
    for (const QString &link : links)
        text += link + QStringLiteral("\r\n");
    return text;
}

QStringList Command(const QString &joiner, const QString &listFile, const QString &target)
{
    return {joiner, QStringLiteral("webp"), listFile, target};
}

void ReportReader::feed(const QByteArray &bytes)
{
    m_partial += bytes;
    qsizetype start = 0;
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
        const QByteArray line = m_partial.mid(start, end - start);
        start = end + 1;
        // An "ok" line must hold the number alone: "ok 3" gives position 3, and "ok 3 x" fails to
        // parse and is skipped. A "left" line needs text after its number: "left 4 reason" gives
        // position 4 with the text "reason".
        const bool ok = line.startsWith("ok ");
        if (!ok && !line.startsWith("left "))
            continue;
        const QByteArray rest = line.mid(ok ? 3 : 5);
        const qsizetype blank = rest.indexOf(' ');
        bool number = false;
        const int position = (ok || blank < 0 ? rest : rest.left(blank)).toInt(&number);
        if (!number || position < 1 || (!ok && blank < 0))
            continue;
        m_outcomes << Outcome{position, ok, ok ? QString() : QString::fromUtf8(rest.mid(blank + 1))};
    }
    // Removes only the whole lines already read, so a line cut off mid-way is finished by the next
    // feed.
    m_partial.remove(0, start);
}

QList<Outcome> ReportReader::take()
{
    // Hands over the outcomes collected so far and empties the list, so each outcome is returned
    // once.
    return std::exchange(m_outcomes, {});
}

}  // namespace JoinerDecode
