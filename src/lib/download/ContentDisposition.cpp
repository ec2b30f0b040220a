#include "download/ContentDisposition.h"

#include <QByteArray>
#include <QStringDecoder>

#include "platform/HttpClient.h"

namespace {

struct DispositionParam {
    QString Name;
    QString Value;
};

void SkipBlanks(const QString &AText, qsizetype &APos)
{
    while (APos < AText.size() && (AText[APos] == u' ' || AText[APos] == u'\t'))
        ++APos;
}

// A quoted string from the opening quote at APos, backslash escapes undone; APos ends past it.
QString ReadQuoted(const QString &AText, qsizetype &APos)
{
    QString value;
    for (++APos; APos < AText.size() && AText[APos] != u'"'; ++APos) {
        if (AText[APos] == u'\\' && APos + 1 < AText.size())
            ++APos;
        value += AText[APos];
    }
    ++APos;
    return value;
}

// The parameters after the disposition type: name=token or name="quoted string", split at
// semicolons outside quotes. Names are lower case.
QList<DispositionParam> ReadParams(const QString &AValue)
{
    QList<DispositionParam> params;
    qsizetype pos = AValue.indexOf(u';');
    while (pos >= 0 && pos < AValue.size()) {
        ++pos;
        const qsizetype equals = AValue.indexOf(u'=', pos);
        const qsizetype semicolon = AValue.indexOf(u';', pos);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            pos = semicolon;
            continue;
        }
        DispositionParam param;
        param.Name = AValue.mid(pos, equals - pos).trimmed().toLower();
        pos = equals + 1;
        SkipBlanks(AValue, pos);
        if (pos < AValue.size() && AValue[pos] == u'"') {
            param.Value = ReadQuoted(AValue, pos);
            pos = AValue.indexOf(u';', pos);
        } else {
            const qsizetype end = AValue.indexOf(u';', pos);
            param.Value = AValue.mid(pos, end < 0 ? -1 : end - pos).trimmed();
            pos = end;
        }
        params.append(param);
    }
    return params;
}

// Bytes as UTF-8 when they are valid UTF-8; a null text otherwise.
QString StrictUtf8(const QByteArray &ABytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(ABytes);
    return decoder.hasError() ? QString() : text;
}

// An RFC 8187 value: charset'language'percent-encoded bytes; null for another charset.
QString ExtendedValue(const QString &AValue)
{
    const qsizetype first = AValue.indexOf(u'\'');
    const qsizetype second = first < 0 ? -1 : AValue.indexOf(u'\'', first + 1);
    if (second < 0)
        return {};
    const QString charset = AValue.left(first).trimmed();
    const QByteArray bytes = QByteArray::fromPercentEncoding(AValue.mid(second + 1).toLatin1());
    if (charset.compare(u"utf-8", Qt::CaseInsensitive) == 0)
        return StrictUtf8(bytes);
    if (charset.compare(u"iso-8859-1", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(bytes);
    return {};
}

// Header lines arrive as ISO-8859-1; many servers send a plain filename in UTF-8 regardless.
QString PlainValue(const QString &AValue)
{
    const QString utf8 = StrictUtf8(AValue.toLatin1());
    return utf8.isNull() ? AValue : utf8;
}

}

QString ContentDispositionFileName(const QStringList &ARawHeaders)
{
    const QString value = HeaderLineValue(ARawHeaders, u"Content-Disposition");
    QString plain;
    for (const DispositionParam &param : ReadParams(value)) {
        if (param.Name == u"filename*") {
            const QString extended = ExtendedValue(param.Value);
            if (!extended.isEmpty())
                return extended;
        } else if (param.Name == u"filename" && plain.isEmpty()) {
            plain = PlainValue(param.Value);
        }
    }
    return plain;
}
