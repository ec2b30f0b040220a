/*
 * Tests THtmlReader, which raises one or more callbacks per read() call. TTracer hooks every
 * callback and turns each read into one token of a compact trace, so a table case compares the
 * whole event sequence of a document with one expected string. The tables cover start tags and
 * attributes, unquoted values, references, stray '<', comments, CDATA, DOCTYPE and input cut off
 * inside a tag. Other tests step the reader by hand to check node properties, and read random and
 * repeated broken markup to check that reading moves forward and ends.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <random>

#include "html/HtmlReader.h"

namespace {

// One token per read call, in the notation
//   E:name   element start          /E   start tag closed (/E/ when empty)
//   A:name   attribute start        /A   attribute end
//   T[text]  text node              </name  end tag
//   &name    entity reference       C[text] comment    D[text] CDATA section
//   !name[public][system]  DOCTYPE (no event)
// A read that raised several events joins them with '+'.
class TTracer
{
public:
    explicit TTracer(const QString &AHtml)
    {
        // The callbacks only collect parts into FEvents; Trace joins them into a token after
        // read() returns.
        FReader.OnElementStart = [this](THtmlReader *r) { Add({u"E:", r->nodeName()}); };
        FReader.OnElementEnd = [this](THtmlReader *r) { Add({r->isEmptyElement() ? u"/E/" : u"/E"}); };
        FReader.OnAttributeStart = [this](THtmlReader *r) { Add({u"A:", r->nodeName()}); };
        FReader.OnAttributeEnd = [this](THtmlReader *) { Add({u"/A"}); };
        FReader.OnTextNode = [this](THtmlReader *r) { Add({u"T[", r->nodeValue(), u"]"}); };
        FReader.OnEndElement = [this](THtmlReader *r) { Add({u"</", r->nodeName()}); };
        FReader.OnEntityReference = [this](THtmlReader *r) { Add({u"&", r->nodeName()}); };
        FReader.OnComment = [this](THtmlReader *r) { Add({u"C[", r->nodeValue(), u"]"}); };
        FReader.OnCDataSection = [this](THtmlReader *r) { Add({u"D[", r->nodeValue(), u"]"}); };
        FReader.htmlStr(AHtml);
    }

    // A read that raised no callback is taken as a DOCTYPE, which has no event, and is traced from
    // the reader's name and identifiers.
    QString Trace()
    {
        QStringList tokens;
        while (FReader.read()) {
            if (FEvents.isEmpty())
                Add({u"!", FReader.nodeName(), u"[", FReader.publicID(), u"][", FReader.systemID(), u"]"});
            tokens.append(FEvents.join(u'+'));
            FEvents.clear();
        }
        return tokens.join(u' ');
    }

    THtmlReader &Reader() { return FReader; }

private:
    void Add(std::initializer_list<QStringView> AParts)
    {
        QString token;
        for (QStringView part : AParts)
            token += part;
        FEvents.append(token);
    }

    THtmlReader FReader;
    QStringList FEvents;
};

struct TraceCase {
    const char16_t *Html;
    const char16_t *Trace;
};

void ExpectTraces(std::initializer_list<TraceCase> ACases)
{
    for (const TraceCase &c : ACases) {
        const QString html = QString::fromUtf16(c.Html);
        EXPECT_EQ(TTracer(html).Trace(), QString::fromUtf16(c.Trace)) << html.toStdString();
    }
}

}

TEST(HtmlReader, ReadsStartTagsPieceByPiece)
{
    // Each element start, attribute start, attribute value text, attribute end and tag close is a
    // separate read. Names are lowercased, a leading ':' leaves the local name, an attribute
    // without a value or with an empty one gives no text node, and a value with no name before it
    // is skipped, as in <a =x>.
    ExpectTraces({
        {u"<a href='x.htm' title='T'>", u"E:a A:href T[x.htm] /A A:title T[T] /A /E"},
        {u"<input disabled>", u"E:input A:disabled /A /E"},
        {u"<A HREF='X'>", u"E:a A:href T[X] /A /E"},
        {u"<a href = \"x\" >", u"E:a A:href T[x] /A /E"},
        {u"<a href=\"\">", u"E:a A:href /A /E"},
        {u"<a href=\"a.php?x=1&amp;y=2\">", u"E:a A:href T[a.php?x=1&amp;y=2] /A /E"},
        {u"<a title='a > b'>", u"E:a A:title T[a > b] /A /E"},
        {u"<br/><br />", u"E:br /E/ E:br /E/"},
        {u"<?xml version='1.0'?>", u"E:?xml A:version T[1.0] /A A:? /A /E"},
        {u"<x:Y>", u"E:x:y /E"},
        {u"<a :HREF=x>", u"E:a A:href T[x] /A /E"},
        {u"<a =x>b", u"E:a /E T[b]"},
    });
}

// An unquoted value runs to white space or '>', so quotes, '<', '=', &amp; and a backquote inside
// it are all kept as its text; a blank before '/>' is what makes the element empty.
TEST(HtmlReader, EndsUnquotedValuesOnlyAtWhiteSpaceOrGreater)
{
    // As browsers read them: a '/' in the value is the value's, even right before the '>'.
    ExpectTraces({
        {u"<a href=dir/x.htm>", u"E:a A:href T[dir/x.htm] /A /E"},
        {u"<a href=x.htm title=T>", u"E:a A:href T[x.htm] /A A:title T[T] /A /E"},
        {u"<a href=x\"y\">", u"E:a A:href T[x\"y\"] /A /E"},
        {u"<a href=a&amp;b>", u"E:a A:href T[a&amp;b] /A /E"},
        {u"<a href=/x>", u"E:a A:href T[/x] /A /E"},
        {u"<img src=a.png/>", u"E:img A:src T[a.png/] /A /E"},
        {u"<img src=a.png />", u"E:img A:src T[a.png] /A /E/"},
        {u"<a href=x<y='z'=`>", u"E:a A:href T[x<y='z'=`] /A /E"},
    });
}

TEST(HtmlReader, ReadsReferencesWhereTextStarts)
{
    // A reference is its own event only where a text starts, so AT&amp;T stays one text. Numeric
    // ones become text, named ones keep their name as written, and a '&' not followed by a
    // complete reference gives &amp with the rest as text, as for & x, &#65 and &a b;.
    ExpectTraces({
        {u"<b>AT&amp;T</b>", u"E:b /E T[AT&amp;T] </b"},
        {u"<b>&amp;T", u"E:b /E &amp T[T]"},
        {u"&#65;&#x41;&#X4a;", u"T[A] T[A] T[J]"},
        {u"&#x100C1;", u"T[\u00c1]"},
        {u"& x", u"&amp T[ x]"},
        {u"&#65", u"&amp T[#65]"},
        {u"&#", u"&amp T[#]"},
        {u"&", u"&amp"},
        {u"&nbsp;&AMP;&a b;", u"&nbsp &AMP &amp T[a b;]"},
        {u"<a title=\"&#65;bc\" href=&amp;x>", u"E:a A:title T[A] T[bc] /A A:href &amp T[x] /A /E"},
        {u"<a title='&lt;'>", u"E:a A:title &lt /A /E"},
    });
}

TEST(HtmlReader, TurnsStrayMarkupIntoEntities)
{
    // A '<' that cannot open a tag or an end tag is reported as &lt with what follows as text; </A
    // > with a blank before '>' is still an end tag.
    ExpectTraces({
        {u"x < y", u"T[x ] &lt T[ y]"},
        {u"< a>", u"&lt T[ a>]"},
        {u"<>", u"&lt T[>]"},
        {u"<a", u"&lt T[a]"},
        {u"<ab", u"E:ab"},
        {u"</a", u"&lt T[/a]"},
        {u"</>x", u"&lt T[/>x]"},
        {u"</A >x", u"</a T[x]"},
        {u"<!x>", u"&lt T[!x>]"},
    });
}

TEST(HtmlReader, ReadsCommentsCDataAndDoctype)
{
    // A comment ends at the first -->, so <!--> holds >x, and an unclosed one falls back to &lt
    // and text; CDATA needs its upper-case keyword. A DOCTYPE is one read with no callback and
    // keeps its name's case; on its own it is read as text here.
    ExpectTraces({
        {u"<!-- c -->", u"C[ c ]"},
        {u"<!---->", u"C[]"},
        {u"<!-->x-->", u"C[>x]"},
        {u"<!-- c <a href=x>", u"&lt T[!-- c ] E:a A:href T[x] /A /E"},
        {u"<![CDATA[a<b]]>", u"D[a<b]"},
        {u"<![cdata[a]]>", u"&lt T[![cdata[a]]>]"},
        {u"<!DOCTYPE HTML PUBLIC '-//A//B' 'u'><p>", u"!HTML[-//A//B][] E:p /E"},
        {u"<!doctype html public \"p\" \"s\" ><p>", u"!html[p][s] E:p /E"},
        {u"<!DOCTYPE html><html><head><title>x", u"!html[<html][] E:title /E T[x]"},
        {u"<!DOCTYPE html>", u"&lt T[!DOCTYPE html>]"},
        {u"<!DOCTYPE>", u"&lt T[!DOCTYPE>]"},
    });
}

TEST(HtmlReader, EndsQuietlyInsideATag)
{
    // Input that stops inside a tag ends the reading without an error: a value cut off gives its
    // text but no /A, and a trailing blank still lets <a close.
    ExpectTraces({
        {u"<a href='abc", u"E:a A:href T[abc]"},
        {u"<a href='abc'", u"E:a A:href T[abc] /A"},
        {u"<a href=x", u"E:a A:href T[x]"},
        {u"<a b", u"E:a A:b"},
        {u"<a b=", u"E:a A:b /A"},
        {u"<a ", u"E:a /E"},
    });
}

// Steps one read at a time through a prefixed element and attribute and two references, checking
// node type, name parts, value and reader state after each.
TEST(HtmlReader, ReportsNodeProperties)
{
    TTracer tracer(QStringLiteral("<x:Tag a:B=1>&#66;&p:q;"));
    THtmlReader &reader = tracer.Reader();
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntElement);
    EXPECT_EQ(reader.prefix(), u"x");
    EXPECT_EQ(reader.localName(), u"tag");
    EXPECT_EQ(reader.nodeName(), u"x:tag");
    EXPECT_EQ(reader.state(), rsBeforeAttr);
    ASSERT_TRUE(reader.read());
    // While an attribute's name is read the type is ntNone; ntAttribute comes only with its end,
    // which carries no name.
    EXPECT_EQ(reader.nodeType(), ntNone);
    EXPECT_EQ(reader.nodeName(), u"a:b");
    EXPECT_EQ(reader.state(), rsBeforeValue);
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntText);
    EXPECT_EQ(reader.nodeValue(), u"1");
    EXPECT_EQ(reader.state(), rsInValue);
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntAttribute);
    EXPECT_TRUE(reader.nodeName().isEmpty());
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntElement);
    EXPECT_EQ(reader.state(), rsInitial);
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntEntityReference); // a numeric reference leaves 5 behind
    EXPECT_EQ(reader.nodeValue(), u"B");
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntEntityReference);
    EXPECT_EQ(reader.prefix(), u"p");
    EXPECT_EQ(reader.localName(), u"q");
    EXPECT_FALSE(reader.read());
    EXPECT_EQ(reader.nodeType(), ntNone);
    // The 23-character input ends with position 24, one past the last character; ReadToEnd checks
    // the same for every input.
    EXPECT_EQ(reader.position(), 24);
}

TEST(HtmlReader, NumericReferenceWithoutDigitsIsCharacterZero)
{
    THtmlReader reader;
    QString value;
    reader.OnTextNode = [&](THtmlReader *r) {
        EXPECT_EQ(r->nodeType(), ntText);
        value = r->nodeValue().toString();
    };
    reader.htmlStr(QStringLiteral("&#;"));
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(value, QString(QChar(0)));
    EXPECT_FALSE(reader.read());
}

namespace {

// Markup soup: fragments that start, break and end every kind of node.
QString RandomSoup(std::mt19937 &ARandom, int ALength)
{
    // Pieces mix lone delimiters with whole openers and closers, so the soup keeps starting a tag,
    // reference, comment, CDATA or DOCTYPE and breaking it off; the last non-ASCII piece needs a
    // surrogate pair.
    static const char16_t *const Pieces[] = {
        u"<",     u">",          u"&",        u"#",        u";",     u"\"",       u"'",     u"/",
        u"=",     u"!--",        u"-->",      u"[CDATA[",  u"]]>",   u"!DOCTYPE", u"x",     u"A",
        u" ",     u"\t",         u"\r\n",     u"\u00e9",   u"\u4e2d", u"\U0001F600", u"<a href=", u"title=",
        u"<script>", u"</script>", u"http://h/", u"www.", u"&#x41", u"&#65;", u"&amp;", u"<!DOCTYPE html>",
        u"?",     u":",          u"0",        u"</",       u"<!",    u"]]",       u"--",    u"src",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Pieces) - 1);
    QString soup;
    // Whole pieces are added, so the soup may pass ALength by part of one piece.
    while (soup.size() < ALength)
        soup += QString::fromUtf16(Pieces[pick(ARandom)]);
    return soup;
}

// Reads the document to its end, copying every text the reader hands out (so that a view
// outside its storage shows up under the sanitizers) and checking what each kind of node must
// hold, and that each read moves on.
void ReadToEnd(const QString &AHtml)
{
    THtmlReader reader;
    // A name split at a leading colon keeps only its local part, so it may be empty.
    const auto checkName = [](THtmlReader *r) {
        const QString name = r->nodeName().toString();
        for (QChar c : {u' ', u'\t', u'\r', u'\n', u'/', u'>'})
            EXPECT_FALSE(name.contains(c)) << name.toStdString();
        if (!r->prefix().isEmpty()) {
            EXPECT_EQ(r->prefix().toString() + u':' + r->localName().toString(), name);
        }
    };
    const auto checkText = [](THtmlReader *r) { EXPECT_FALSE(r->nodeValue().toString().isEmpty()); };
    const auto copyAll = [](THtmlReader *r) {
        static_cast<void>(r->nodeName().toString());
        static_cast<void>(r->nodeValue().toString());
    };
    reader.OnElementStart = reader.OnAttributeStart = reader.OnEndElement = checkName;
    reader.OnTextNode = checkText;
    reader.OnAttributeEnd = reader.OnCDataSection = reader.OnComment = reader.OnElementEnd = copyAll;
    reader.OnEntityReference = copyAll;
    reader.htmlStr(AHtml);
    qsizetype reads = 0;
    qsizetype position = reader.position();
    while (reader.read()) {
        ++reads;
        ASSERT_GE(reader.position(), position);
        position = reader.position();
        // Position may stay put between reads but never moves back, and reads are capped at 2 ×
        // length + 2, so a reader stuck in place fails here rather than looping forever.
        ASSERT_LE(reads, 2 * AHtml.size() + 2) << AHtml.toStdString();
    }
    EXPECT_GT(reader.position(), AHtml.size());
}

}

TEST(HtmlReader, EndsOnAnySoup)
{
    // A fixed seed gives the same 3000 soups, up to 300 characters each, on every run, so a
    // failure can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 300);
    for (int i = 0; i < 3000; ++i)
        ReadToEnd(RandomSoup(random, length(random)));
}

// At 20000 copies each input runs to tens of thousands of characters, all still held to the read
// cap in ReadToEnd.
TEST(HtmlReader, EndsOnRepeatedBrokenMarkup)
{
    // Each of these fails a search for its terminator at every repetition.
    for (const char16_t *piece : {u"<!--", u"<![CDATA[", u"</a", u"<!DOCTYPE x y \u2603", u"<!DOCTYPE x y '>",
                                  u"</a<!DOCTYPE", u"&#", u"&x"})
        ReadToEnd(QString::fromUtf16(piece).repeated(20000));
}
