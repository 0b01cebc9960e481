/* The XML reader's helpers as the kit ships them: the text of every result
 * code, and the decoding of entities and character references into a
 * caller's buffer (results, lengths, offsets, buffer bounds). */
#include <napi_xml.h>
#include "../common/check.h"

/* Checks napi_decodeXmlText and napi_describeXmlResult as a table-driven test. table() runs every
   row against a 64-byte buffer. bounds() probes buffer sizes around the exact fit. parsed()
   decodes values taken from a parsed tree. texts() matches each result code's description. main
   runs the four in order, and check_done gives the exit status. */
typedef struct Row {
    const char* text;
    int result;
    const char* want; /* decoded text for OK */
    uint64_t length;  /* decoded length, or the offset of the bad & */
} Row;

/* Both decimal and lowercase-x hex references are accepted, with any number of leading zeros. Code
   points 0, 1, surrogates, FFFE and anything above 10FFFF are refused. The 17-digit hex row would
   wrap to 0x41 ('A') in 64 bits, so refusing it shows overflow is caught. The last row's offset 5
   is where "&bad;" starts, just after "&amp;". */
static const Row rows[] = {
    {"", NAPI_XML_DECODE_OK, "", 0},
    {"plain text", NAPI_XML_DECODE_OK, "plain text", 10},
    {"a &amp; b", NAPI_XML_DECODE_OK, "a & b", 5},
    {"&lt;&gt;&amp;&apos;&quot;", NAPI_XML_DECODE_OK, "<>&'\"", 5},
    {"&amp;amp;", NAPI_XML_DECODE_OK, "&amp;", 5},
    {"&#65;&#x42;&#x0043;", NAPI_XML_DECODE_OK, "ABC", 3},
    {"tab&#9;lf&#10;cr&#xD;", NAPI_XML_DECODE_OK, "tab\tlf\ncr\r", 10},
    {"&#xe9;", NAPI_XML_DECODE_OK, "\xc3\xa9", 2},
    {"&#x20AC;", NAPI_XML_DECODE_OK, "\xe2\x82\xac", 3},
    {"&#xD7FF;&#xE000;&#xFFFD;", NAPI_XML_DECODE_OK, "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd", 9},
    {"&#x1F600;&#1114111;", NAPI_XML_DECODE_OK, "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", 8},
    {"&#00000000065;", NAPI_XML_DECODE_OK, "A", 1},
    {"&", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"a & b", NAPI_XML_DECODE_BAD_REFERENCE, 0, 2},
    {"ok &amp bad", NAPI_XML_DECODE_BAD_REFERENCE, 0, 3},
    {"&nbsp;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&AMP;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"x&#;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 1},
    {"&#x;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#X41;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#65", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#6a;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#0;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#1;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#xD800;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#xDFFF;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#xFFFE;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#x110000;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#99999999999999999999999999;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&#x10000000000000041;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 0},
    {"&amp;&bad;", NAPI_XML_DECODE_BAD_REFERENCE, 0, 5},
};

static void table(void) {
    uint64_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        char out[64];
        /* Filling length and out[0] with junk means the checks pass only if the call writes both,
           even when it fails. */
        size_t length = 12345;
        int rc;
        out[0] = 'X';
        rc = napi_decodeXmlText(rows[i].text, out, sizeof out, &length);
        check_u64(rows[i].text, (uint64_t)rc, (uint64_t)rows[i].result);
        check_u64(rows[i].text, length, rows[i].length);
        /* Error rows have no wanted text, so the decoder must leave out holding an empty string. */
        check_str(rows[i].text, out, rows[i].want ? rows[i].want : "");
    }
}

/* Buffers one byte short, exactly large enough, empty and absent. */
static void bounds(void) {
    char out[8];
    size_t length = 0;
    uint64_t i;
    for (i = 0; i < sizeof out; i++) out[i] = 'X';
    /* "a&lt;b&#xe9;" decodes to a, <, b and the two UTF-8 bytes of é, which is 5 bytes plus a
       terminator, so 6. A size of 5 is one short. */
    check_u64("one byte short", (uint64_t)napi_decodeXmlText("a&lt;b&#xe9;", out, 5, &length),
              NAPI_XML_DECODE_NO_ROOM);
    /* The needed length reported excludes the terminator. Out gets only a terminator, and out[5]
       must stay untouched. */
    check_u64("one byte short: needed length", length, 5);
    check_str("one byte short: out is empty", out, "");
    check_true("one byte short: nothing past outSize", out[5] == 'X');
    check_u64("exact size", (uint64_t)napi_decodeXmlText("a&lt;b&#xe9;", out, 6, &length), NAPI_XML_DECODE_OK);
    check_str("exact size: text", out, "a<b\xc3\xa9");
    /* With no buffer and size 0 the call measures only: U+1F600 is 4 UTF-8 bytes. */
    check_u64("measure with no buffer", (uint64_t)napi_decodeXmlText("&#x1F600;", 0, 0, &length),
              NAPI_XML_DECODE_NO_ROOM);
    check_u64("measured length", length, 4);
    /* Size 1 holds the empty text's terminator; size 0 cannot, so even empty text gets NO_ROOM. */
    check_u64("size 1, empty text", (uint64_t)napi_decodeXmlText("", out, 1, 0), NAPI_XML_DECODE_OK);
    check_u64("size 0, empty text", (uint64_t)napi_decodeXmlText("", 0, 0, 0), NAPI_XML_DECODE_NO_ROOM);
    /* The buffer overflows at byte 2, but "&x;" at offset 6 is still found, so the whole text is
       checked. */
    check_u64("bad reference wins over no room", (uint64_t)napi_decodeXmlText("abcdef&x;", out, 2, &length),
              NAPI_XML_DECODE_BAD_REFERENCE);
    check_u64("null text", (uint64_t)napi_decodeXmlText(0, out, sizeof out, &length),
              NAPI_XML_DECODE_INVALID_PARAM);
    check_u64("null out with a size", (uint64_t)napi_decodeXmlText("a", 0, 4, &length),
              NAPI_XML_DECODE_INVALID_PARAM);
}

/* A parsed value decodes: the tree keeps the raw text. */
static void parsed(void) {
    napi_XmlTree tree;
    char out[32];
    int rc = napi_parseXml("<a t='x &amp; y'>1 &lt; 2</a>", &tree);
    check_u64("parse", (uint64_t)rc, NAPI_XML_PARSE_OK);
    if (rc != NAPI_XML_PARSE_OK) return;
    check_str("raw attribute", tree.root->attributes->value, "x &amp; y");
    /* The tree keeps entity text undecoded, so decoding is a separate step. A null length pointer
       is passed because the length is not needed. */
    check_u64("decode attribute", (uint64_t)napi_decodeXmlText(tree.root->attributes->value, out, sizeof out, 0), 0);
    check_str("decoded attribute", out, "x & y");
    check_u64("decode text", (uint64_t)napi_decodeXmlText(tree.root->firstChild->text, out, sizeof out, 0), 0);
    check_str("decoded text", out, "1 < 2");
    napi_freeXmlTree(&tree);
}

static void texts(void) {
    static const char* const want[] = {
        "ok",
        "invalid parameter (null text or tree)",
        "out of memory",
        "syntax error",
        "closing tag names another element",
        "content after the root element",
    };
    int i;
    /* Codes 0 through 5 index want in order, while -1 and 6 sit just outside that range. */
    for (i = 0; i < 6; i++) check_str(want[i], napi_describeXmlResult(i), want[i]);
    check_str("-1", napi_describeXmlResult(-1), "unknown result");
    check_str("6", napi_describeXmlResult(6), "unknown result");
}

int main(void) {
    table();
    bounds();
    parsed();
    texts();
    return check_done();
}
