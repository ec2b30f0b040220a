#include <QBuffer>

#include "FuzzInput.h"
#include "data/yXML.h"

namespace {

QByteArray Saved(TyaXMLDocument &ADocument)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    ADocument.SaveToStream(stream);
    return bytes;
}

void Load(TyaXMLDocument &ADocument, const QByteArray &ABytes)
{
    QBuffer stream;
    stream.setData(ABytes);
    stream.open(QIODevice::ReadOnly);
    ADocument.LoadFromStream(stream);
}

// Spaces at the edges of the attribute text separate it from the name and the tag's end; they
// carry nothing and are not kept.
QStringView AttributeText(const TyaXMLItem &AItem)
{
    QStringView text(AItem.Text());
    while (text.startsWith(u' '))
        text = text.sliced(1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

bool SameTree(const TyaXMLItem &A, const TyaXMLItem &B)
{
    if (A.Name() != B.Name() || AttributeText(A) != AttributeText(B) || A.Value() != B.Value() || A.Count() != B.Count()
        || A.Unloadable() != B.Unloadable())
        return false;
    for (int i = 0; i < A.Count(); ++i) {
        if (!SameTree(*A.Items(i), *B.Items(i)))
            return false;
    }
    return true;
}

}

// The XML reader on any bytes; whatever it accepts must save and read back to the same
// document, and save again to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    TyaXMLDocument document;
    try {
        Load(document, FuzzBytes(AData, ASize).toByteArray());
    } catch (const TyaInvalidXMLException &) {
        return 0;
    }
    const QByteArray saved = Saved(document);
    TyaXMLDocument reloaded;
    try {
        Load(reloaded, saved);
    } catch (const TyaInvalidXMLException &) {
        FuzzCheck(false, "a saved document reads back");
    }
    FuzzCheck(SameTree(*document.Root(), *reloaded.Root()), "the reloaded document equals the saved one");
    FuzzCheck(Saved(reloaded) == saved, "a reloaded document saves to the same bytes");
    return 0;
}
