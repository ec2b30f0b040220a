/*
 * Turns the -t text into a ";"-joined list of dotted, lower-case extensions. Set names are looked
 * up through GetUrlInfo, and bare words are checked against the known extensions and content
 * types. "all" anywhere makes the result empty, though every other item is still checked and a bad
 * one still fails the parse. SetNames serves only the error message.
 */
#include "FileTypeList.h"

#include <QRegularExpression>
#include <QStringList>

#include "download/ContentTypes.h"
#include "foundation/yUrlInfo.h"

namespace {

const QString kAll = QStringLiteral("all");
const QString kImage = QStringLiteral("image");

// The extensions of a set name, with their dots; empty when the name is no set.
QStringList SetExtensions(const QString &AName)
{
    // "image" is matched before the named sets and gives the default file types.
    if (AName.compare(kImage, Qt::CaseInsensitive) == 0)
        return GetUrlInfo()->GetDefaultFileTypes().split(u';');
    const TyaFileTypes *types = GetUrlInfo()->GetFileTypesByName(AName);
    // A name that is no set gives an empty list, which the caller reads as "not a set".
    return types ? types->Text().split(u';', Qt::SkipEmptyParts) : QStringList();
}

QString SetNames()
{
    // Lists "image" first and "all" last, with the lower-cased set names between them, each named
    // once.
    QStringList names{kImage};
    for (int i = 0; i < GetUrlInfo()->Count(); ++i) {
        const QString name = GetUrlInfo()->GetFileTypes(i)->Name().toLower();
        if (!names.contains(name))
            names.append(name);
    }
    names.append(kAll);
    return names.join(QStringLiteral(", "));
}

bool IsKnownExtension(const QString &AExt)
{
    // An extension is known when any of the three sources knows it: the type sets, the default
    // types or the content-type table.
    return GetUrlInfo()->IsKnownFileExt(AExt)
           || GetUrlInfo()->GetDefaultFileTypes().split(u';').contains(AExt.toLower())
           || !GetHttpInfoController()->HttpFileInfo()->GetContentTypeByFileExt(AExt).isEmpty();
}

}

bool ParseFileTypeList(const QString &AText, QString &ATypes, QString &AError)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9_+-]+$"));
    QStringList types;
    bool all = false;
    // SkipEmptyParts drops pieces between adjacent separators; a piece of blanks only is skipped
    // after trimming.
    for (QString item : AText.split(separators, Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        if (item.compare(kAll, Qt::CaseInsensitive) == 0) {
            all = true;
            continue;
        }
        const QStringList set = SetExtensions(item);
        if (!set.isEmpty()) {
            types += set;
            continue;
        }
        // A written dot (".mkv", "*.mkv") says it is an extension, even one the program does
        // not know; a bare word must be one it knows.
        const bool dotted = item.startsWith(u'.') || item.startsWith(QStringLiteral("*."));
        // "*.mkv" loses two characters and ".mkv" one, so both give the name "mkv".
        const QString name = item.mid(item.startsWith(u'*') ? 2 : item.startsWith(u'.') ? 1 : 0);
        const QString ext = u'.' + name.toLower();
        // An empty name, as from ".", fails the pattern; the message then suggests ".ext" as the
        // example.
        if (!extension.match(name).hasMatch() || (!dotted && !IsKnownExtension(ext))) {
            AError = QStringLiteral("-t: '%1' is neither a file extension nor a type set (%2); "
                                    "write an unknown extension with its dot, as in .%3")
                         .arg(item, SetNames(), name.isEmpty() ? QStringLiteral("ext") : name);
            return false;
        }
        types.append(ext);
    }
    if (all) {
        ATypes.clear();
        return true;
    }
    // Text of separators only, such as ",;", leaves no type.
    if (types.isEmpty()) {
        AError = QStringLiteral("-t: no file type given (use -t all for every link)");
        return false;
    }
    // Duplicates go, keeping the first; "png,.PNG" gives ".png".
    types.removeDuplicates();
    ATypes = types.join(u';');
    return true;
}
