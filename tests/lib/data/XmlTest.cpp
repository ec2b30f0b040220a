/*
 * Tests of the XML layer: the value escaping functions, attribute editing on an item's text, child
 * ownership, what the reader accepts and rejects, byte-exact writing, partial loading of children
 * marked ld="0" together with the swap file, and saves that fail. Load and Save pass documents
 * through an in-memory QBuffer, while ReadAll and WriteAll touch real files in temporary folders.
 * Dump flattens a tree into one comparable line, so a single expected string checks names,
 * attribute texts, values, nesting and load state at once.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/yXML.h"
#include "platform/FileError.h"
#include "support/FileSizeLimit.h"

using namespace Qt::StringLiterals;

namespace {

// A header with encoding utf-8 marks the current format. Without an encoding the document reads as
// an old version, and data with no header at all is rejected.
const QByteArray Header = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";

// A tree in one line: name[attribute text]=value(children), "*" unloadable, "~" not loaded.
std::string Dump(const TyaXMLItem &AItem)
{
    // Example: root r holding a with attribute text x="1" and a child b dumps as r(a[x="1"](b)).
    // An unnamed root dumps as "(...)".
    std::string text = AItem.Name().toStdString();
    if (!AItem.Text().isEmpty())
        text += '[' + AItem.Text().toStdString() + ']';
    if (!AItem.Value().isEmpty())
        text += '=' + AItem.Value().toStdString();
    if (AItem.Count() > 0) {
        text += '(';
        for (int i = 0; i < AItem.Count(); ++i)
            text += (i ? "," : "") + Dump(*AItem.Items(i));
        text += ')';
    }
    if (AItem.Unloadable())
        text += '*';
    if (!AItem.Loaded())
        text += '~';
    return text;
}

void Load(TyaXMLDocument &ADoc, const QByteArray &AData)
{
    // The buffer is opened read-only before LoadFromStream, and any exception propagates to the
    // test.
    QBuffer buffer;
    buffer.setData(AData);
    buffer.open(QIODevice::ReadOnly);
    ADoc.LoadFromStream(buffer);
}

QByteArray Save(TyaXMLDocument &ADoc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ADoc.SaveToStream(buffer);
    return buffer.data();
}

QByteArray ReadAll(const QString &AFileName)
{
    QFile file(AFileName);
    // A missing file gives empty bytes here, unlike the task tests.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &AFileName, const QByteArray &AData)
{
    QFile file(AFileName);
    // ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

// Line breaks and the four markup characters become decimal character references. Text that
// already looks like an entity is escaped again, and non-ASCII characters pass through unchanged.
TEST(XmlValue, Encode)
{
    const struct
    {
        QString Value;
        QString Expected;
    } cases[] = {
        {u"plain ÄÖ"_s, u"plain ÄÖ"_s},
        {u"a\nb\rc"_s, u"a&#10;b&#13;c"_s},
        {u"\"&<>"_s, u"&#34;&#38;&#60;&#62;"_s},
        {u"say &quot;hi&quot;"_s, u"say &#34;hi&#34;"_s},
        {u"&quo"_s, u"&#38;quo"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeXMLValue(c.Value), c.Expected) << c.Value.toStdString();
    // Values below and above 32 characters are escaped alike.
    const QString special = u"<&\">\n"_s;
    // 26 + 5 and 27 + 5 give values of 31 and 32 characters, and only their escaped tails after
    // the x's are compared.
    const QString v31 = QString(26, u'x') + special;
    const QString v32 = QString(27, u'x') + special;
    EXPECT_EQ(EncodeXMLValue(v31).mid(26), EncodeXMLValue(v32).mid(27));
}

// Only the four named entities, in lower case, and decimal references within Unicode that end in
// ';' are decoded. A reference beyond 0xFFFF becomes one character stored as a surrogate pair.
TEST(XmlValue, Decode)
{
    const struct
    {
        QString Text;
        QString Expected;
    } cases[] = {
        {u"&#10;&#60;x&#62;"_s, u"\n<x>"_s},
        {u"&quot;&amp;&lt;&gt;"_s, u"\"&<>"_s},
        {u"&amp;lt;"_s, u"&lt;"_s},        // the produced '&' is not looked at again
        {u"&QUOT;&apos;"_s, u"&QUOT;&apos;"_s}, // names are case-sensitive, unknown kept
        {u"&#65"_s, u"&#65"_s},            // no ';'
        {u"&#6;"_s, u"\u0006"_s},
        {u"&#;x"_s, u"&#;x"_s},            // fewer than two characters after '#'
        {u"&#x41;"_s, u"&#x41;"_s},        // not decimal: kept
        {u"&#99999999;"_s, u"&#99999999;"_s}, // beyond Unicode: kept
        {u"&#128512;"_s, u"\U0001F600"_s},
        {u"a&"_s, u"a&"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeXMLValue(c.Text), c.Expected) << c.Text.toStdString();
}

// SetProp finds a name regardless of case and writes the new name's spelling, appending with one
// separating space. DeleteProp keeps the space before a removed last attribute. An unclosed value
// is replaced up to the end of the text.
TEST(XmlItem, PropertiesAreTextEdits)
{
    const struct
    {
        QString Text;
        void (*Edit)(TyaXMLItem &);
        QString Expected;
    } cases[] = {
        {u"a=\"1\" b=\"2\""_s, [](TyaXMLItem &i) { i.SetProp(u"A"_s, u"x"_s); }, u"A=\"x\" b=\"2\""_s},
        {u"a=\"1\""_s, [](TyaXMLItem &i) { i.SetProp(u"c"_s, u"<3>"_s); }, u"a=\"1\" c=\"&#60;3&#62;\""_s},
        {u""_s, [](TyaXMLItem &i) { i.SetProp(u"c"_s, u"3"_s); }, u"c=\"3\""_s},
        {u"a=\"1\" "_s, [](TyaXMLItem &i) { i.SetProp(u"c"_s, u"3"_s); }, u"a=\"1\" c=\"3\""_s},
        {u"a=\"1\" b=\"2\" c=\"3\""_s, [](TyaXMLItem &i) { i.DeleteProp(u"b"_s); }, u"a=\"1\" c=\"3\""_s},
        {u"a=\"1\" b=\"2\""_s, [](TyaXMLItem &i) { i.DeleteProp(u"B"_s); }, u"a=\"1\" "_s},
        {u"a=\"1\""_s, [](TyaXMLItem &i) { i.DeleteProp(u"x"_s); }, u"a=\"1\""_s},
        {u"a=\"unclosed"_s, [](TyaXMLItem &i) { i.SetProp(u"a"_s, u"2"_s); }, u"a=\"2\""_s},
    };
    for (const auto &c : cases) {
        TyaXMLItem item;
        item.SetText(c.Text);
        c.Edit(item);
        EXPECT_EQ(item.Text(), c.Expected) << c.Text.toStdString();
    }

    TyaXMLItem item;
    // GetProp matches whole names without regard to case and decodes the value, so Name does not
    // match DisplayName.
    item.SetText(u"DisplayName=\"x\" name=\"a&amp;b\""_s);
    EXPECT_EQ(item.GetProp(u"Name"_s), u"a&b"_s);
    EXPECT_EQ(item.GetProp(u"DISPLAYNAME"_s), u"x"_s);
    EXPECT_TRUE(item.PropExists(u"name"_s));
    item.SetText(u"DisplayName=\"x\""_s);
    EXPECT_EQ(item.GetProp(u"Name"_s), QString());
    EXPECT_FALSE(item.PropExists(u"Name"_s));
}

// FindItem adds a missing child named a. AddItem and InsertItem move a child from its old parent,
// so b is never held twice. Adding an ancestor under its own descendant throws. Deleting a child
// removes it from its parent's list.
TEST(XmlItem, ChildrenAreOwned)
{
    TyaXMLItem root;
    TyaXMLItem *a = root.FindItem(u"a"_s);
    TyaXMLItem *b = root.Add();
    b->SetName(u"b"_s);
    EXPECT_EQ(root.FindItem(u"A"_s), a);
    EXPECT_EQ(root.Find(u"B"_s), 1);
    a->AddItem(b);
    EXPECT_EQ(Dump(root), "(a(b))");
    root.InsertItem(0, b);
    EXPECT_EQ(Dump(root), "(b,a)");
    EXPECT_EQ(b->Root(), &root);
    EXPECT_THROW(b->AddItem(&root), std::logic_error);
    delete a;
    EXPECT_EQ(Dump(root), "(b)");
}

// Values drop their spaces and line breaks (" 1 2" reads as 12), and a closing tag that differs
// only in case is accepted. Comments are skipped, and data cut off after complete tags keeps what
// was read. An ld="0" attribute on an element with children marks it unloadable, shown by '*', and
// is taken out of its text.
TEST(XmlReader, Elements)
{
    const struct
    {
        QByteArray Body;
        std::string Expected;
    } cases[] = {
        {"<r><a/><a /><a b=\"1\"/><a >x</a></r>", "r(a,a,a[b=\"1\"],a=x)"},
        {"<r>\r\n  <v> 1 2\r\n </v><e></e>\r\n</R>", "r(v=12,e)"},
        {"<r><p>\r\n<c/></p></r>", "r(p(c))"},
        {"<r><!-- <x> --><a/><!-- a --->b --><b/></r>", "r(a,b)"},
        {"\xEF\xBB\xBF<r/>", "r"},
        {"<r><a/><b>", "r(a,b)"},                // the data ends: what was read stays
        {"<r a=\"\xC3\xA4\"/>", "r[a=\"\xC3\xA4\"]"},
        {"<r><a ld=\"0\" x=\"1\"><b/></a></r>", "r(a[x=\"1\"](b)*)"},
        {"<r><a ld=\"0\"   x=\"1\"><b/></a><c x=\"1\"   ld=\"0\"><b/></c></r>", "r(a[x=\"1\"](b)*,c[x=\"1\"](b)*)"},
        {"<r><a ld=\"0\" x=\"1\" ld=\"0\"><b/></a></r>", "r(a[ld=\"0\" x=\"1\"](b)*)"}, // the last is the mark
        {"<r><a ld=\"0\"/></r>", "r(a[ld=\"0\"])"}, // a leaf keeps the mark as plain text
        {"<r><a ld=\"0\"></a></r>", "r(a[ld=\"0\"])"},  // so does an element without children,
        {"<r><a x=\"1\" ld=\"0\">text", "r(a[x=\"1\" ld=\"0\"])"}, // unclosed too: saved as that leaf
        // Spaces after the name and before the end only separate; a leaf keeps those before '/'.
        {"<r><a   x=\"1\"  ><b/></a><c  ><d x=\"1\" /></c></r>", "r(a[x=\"1\"](b),c(d[x=\"1\" ]))"},
        {"<r><a   >", "r(a)"},
        {"<r><a//><b x//></r>", "r(a,b[x/])"}, // a name keeps no '/' at its end, a text keeps all but one
        {"</r>", ""},
        {"", ""},
    };
    // Every body gets the utf-8 header, so none reads as an old version.
    for (const auto &c : cases) {
        TyaXMLDocument doc;
        Load(doc, Header + c.Body);
        EXPECT_EQ(Dump(*doc.Root()), c.Expected) << c.Body.toStdString();
        EXPECT_FALSE(doc.OldVersion());
    }
}

TEST(XmlReader, InvalidFileFormat)
{
    // Rejected: no data, no header, a mismatched close tag, '<' inside a tag, a tag or comment
    // left open, an unfinished close tag, 5000 bare '<', and 5000 nested <a> elements made by
    // replacing each "xxx" in 15000 bytes.
    const QByteArray cases[] = {
        "",
        "<r/>",
        Header + "<r><a></b></r>",
        Header + "<r><a <b/></a></r>",
        Header + "<r><a",
        Header + "<r><!-- never closed",
        Header + "<r><!-- ---><a/></r",
        Header + QByteArray(5000, '<'),
        Header + QByteArray(5000 * 3, 'x').replace("xxx", "<a>"),
    };
    for (const QByteArray &data : cases) {
        TyaXMLDocument doc;
        try {
            Load(doc, data);
            // Reached only when Load does not throw; the first 60 bytes name the case.
            ADD_FAILURE() << "accepted: " << data.left(60).toStdString();
        } catch (const TyaInvalidXMLException &e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
        }
    }
}

TEST(XmlReader, OldFormatTextsAreLegacyCodePage)
{
    TyaXMLDocument doc;
    // A header with no encoding makes both attribute and value bytes read in the legacy code page,
    // giving ä and é.
    Load(doc, "<?xml version=\"1.0\"?><r a=\"\xE4\"><v>\xE9</v></r>");
    EXPECT_TRUE(doc.OldVersion());
    EXPECT_EQ(doc.Root()->GetProp(u"a"_s), u"ä"_s);
    EXPECT_EQ(doc.Root()->Items(0)->Value(), u"é"_s);
}

TEST(XmlWriter, RoundTripsByteForByte)
{
    const struct
    {
        bool AutoIndent;
        QByteArray Data;
    } cases[] = {
        {true, Header + "\r\n<Application>\r\n"
                        "  <Trovex Name=\"Trovex\" Unknown=\"k&#34;&#60;&#10;\" Home=\"\"/>\r\n"
                        "  <Tree a=\"1\">\r\n    <Leaf>text</Leaf>\r\n    <Empty/>\r\n  </Tree>\r\n"
                        "  <Language Name=\"Deutsch\" DisplayName=\"Deutsch \xC3\xA4\" Encoding=\"utf-8\"/>\r\n"
                        "</Application>\r\n"},
        {false, Header + "<Application><Trovex Name=\"T\"/><Tree a=\"1\"><Leaf>text</Leaf><Empty/></Tree></Application>"},
        {false, Header + "<r><Leaf a=\"1\" /></r>"}, // as deleting the last attribute leaves it
        {true, Header + "\r\n<r>\r\n  <big v=\"" + QByteArray(9000, 'x') + "\"/>\r\n</r>\r\n"},
    };
    for (const auto &c : cases) {
        TyaXMLDocument doc;
        Load(doc, c.Data);
        // Set after loading, so the writer's chosen layout, not the input's, has to reproduce the
        // same bytes.
        doc.SetAutoIndent(c.AutoIndent);
        EXPECT_EQ(Save(doc), c.Data);
    }
}

TEST(XmlWriter, CommentsAreDroppedAndValuesEscaped)
{
    // Comments are dropped on save, the new attribute's value is escaped, and the new child b is
    // written as an empty element.
    TyaXMLDocument doc;
    Load(doc, Header + "<!-- c --><r><!-- <a/> --><a/></r>");
    doc.Root()->Items(0)->SetProp(u"v"_s, u"\"&<>\r\n"_s);
    doc.Root()->Add()->SetName(u"b"_s);
    const QByteArray saved = Save(doc);
    EXPECT_EQ(saved, Header + "<r><a v=\"&#34;&#38;&#60;&#62;&#13;&#10;\"/><b/></r>");

    TyaXMLDocument again;
    Load(again, saved);
    // A second load decodes the value and finds the attribute by name in another case.
    EXPECT_EQ(again.Root()->Items(0)->GetProp(u"V"_s), u"\"&<>\r\n"_s);
}

// A partially loaded document keeps unloadable children on disk, in the loaded file or in the
// swap file, and writes them back unchanged.
TEST(XmlDocument, PartialLoadingAndSwapFile)
{
    QTemporaryDir dir;
    const QByteArray data = Header + "\r\n<r>\r\n  <a x=\"1\" ld=\"0\">\r\n    <c v=\"2\"/>\r\n  </a>\r\n"
                                     "  <b ld=\"0\">\r\n    <d/>\r\n  </b>\r\n</r>\r\n";
    const QString fileName = dir.filePath(u"doc.xml"_s);
    WriteAll(fileName, data);

    TyaXMLDocument doc;
    // The swap file is created in this folder, so it can be found by its "fr" prefix and is
    // removed along with the folder.
    doc.SetTempDir(dir.path());
    doc.SetAutoIndent(true);
    doc.LoadFromFile(fileName);
    // Both marked elements start unloaded ('~'), and saving copies their children from the file
    // unchanged.
    EXPECT_EQ(Dump(*doc.Root()), "r(a[x=\"1\"]*~,b*~)");
    EXPECT_EQ(Save(doc), data);

    TyaXMLItem *a = doc.Root()->Items(0);
    doc.LoadItem(a);
    EXPECT_EQ(Dump(*a), "a[x=\"1\"](c[v=\"2\"])*");
    a->SetProp(u"x"_s, u"3"_s);

    // Unloading the edited a creates one swap file that holds its children. b now shows its
    // children as loaded, and a's new attribute is saved with its unchanged children.
    doc.UnloadItem(a);
    EXPECT_EQ(Dump(*doc.Root()), "r(a[x=\"3\"]*~,b(d)*)");
    const QStringList swap = QDir(dir.path()).entryList({u"fr*"_s}, QDir::Files);
    ASSERT_EQ(swap.size(), 1);
    QByteArray changed = data;
    changed.replace("x=\"1\"", "x=\"3\"");
    EXPECT_EQ(Save(doc), changed);

    // Saving to the file removes the swap file and leaves both marked elements unloaded again, now
    // backed by the new file.
    doc.SaveToFile(fileName);
    EXPECT_EQ(ReadAll(fileName), changed);
    EXPECT_TRUE(QDir(dir.path()).entryList({u"fr*"_s}, QDir::Files).isEmpty());
    EXPECT_EQ(Dump(*doc.Root()), "r(a[x=\"3\"]*~,b*~)");
}

TEST(XmlDocument, MissingFileIsAFileError)
{
    TyaXMLDocument doc;
    // A file that does not exist raises FileError, not a format exception.
    EXPECT_THROW(doc.LoadFromFile(u"/nonexistent/doc.xml"_s), FileError);
}

TEST(XmlDocument, FailedSaveLeavesOldFile)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"App.xml"_s);
    const QByteArray old = Header + "<r a=\"1\"/>";
    WriteAll(fileName, old);

    // A 20000-character attribute cannot be written under the 4096-byte limit. The old file stays
    // as it was and no other file is left in the folder.
    TyaXMLDocument doc;
    doc.LoadFromFile(fileName);
    doc.Root()->SetProp(u"big"_s, QString(20000, u'x'));
    {
        const FileSizeLimit fullDisk(4096);
        EXPECT_THROW(doc.SaveToFile(fileName), FileError);
    }
    EXPECT_EQ(ReadAll(fileName), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"App.xml"_s});
}

// A document of everyday size is still in the file object's buffer when the disk fills up; and
// what does not read back never replaces the old file. Either way the document stays as it was.
TEST(XmlDocument, SaveThatFailsOrDoesNotReadBackKeepsFileAndDocument)
{
    // The full-disk case writes a 300-character attribute under a 200-byte limit. The unreadable
    // case sets no limit but stores a raw '<' through SetText, so its save can only fail on
    // reading back. Either way the file, the folder and the dumped tree are unchanged, and the
    // unloaded c still loads from the old file.
    const struct
    {
        const char *Why;
        QString Attributes;
        rlim_t Limit;
    } cases[] = {
        {"full disk", u"big=\"%1\""_s.arg(QString(300, u'x')), 200},
        {"unreadable", u"a=\"<\""_s, RLIM_INFINITY},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(u"App.xml"_s);
        const QByteArray old = Header + "<r a=\"1\"><c ld=\"0\"><d/></c></r>";
        WriteAll(fileName, old);

        TyaXMLDocument doc;
        doc.LoadFromFile(fileName);
        doc.Root()->SetText(c.Attributes);
        const std::string before = Dump(*doc.Root());
        {
            const FileSizeLimit fullDisk(c.Limit);
            EXPECT_THROW(doc.SaveToFile(fileName), FileError) << c.Why;
        }
        EXPECT_EQ(ReadAll(fileName), old) << c.Why;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"App.xml"_s}) << c.Why;
        EXPECT_EQ(Dump(*doc.Root()), before) << c.Why;
        // The unloaded children still come from the old file.
        doc.LoadItem(doc.Root()->Items(0));
        EXPECT_EQ(Dump(*doc.Root()->Items(0)), "c(d)*") << c.Why;
    }
}

}
