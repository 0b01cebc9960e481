/* The XML reader: parses a zero-terminated XML text into a tree of element and
 * text nodes, and frees that tree again.
 *
 * Ownership: after NAPI_XML_PARSE_OK the caller owns the tree at root and
 * releases it with napi_freeXmlTree. Every string is its own malloc block and
 * every node and attribute its own calloc block; the tree keeps no pointer into
 * the input. On any other result root is null (left as it was for
 * INVALID_PARAM) and nothing allocated by the call is left behind.
 *
 * Nesting depth: there is no depth limit. Parsing and freeing walk the tree
 * with loops over the parent links, not recursion, so a document nested any
 * number of levels deep parses into a correct tree (or fails with a result
 * code) and frees without growing the stack.
 *
 * Raw text: attribute values and text nodes hold the characters of the
 * document as they stand, so "a &amp; b" is stored with its "&amp;".
 * napi_decodeXmlText turns such a value into the characters it stands for. */
#ifndef NORVANE_NAPI_XML_H
#define NORVANE_NAPI_XML_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

/* Kind of a node; stored in 4 bytes. */
typedef enum napi_XmlNodeType { NAPI_XML_NODE_ELEMENT = 1, NAPI_XML_NODE_TEXT = 2 } napi_XmlNodeType;

/* One attribute of an element, in document order. */
typedef struct napi_XmlAttribute {
    char* name;                     /* owned copy */
    char* value;                    /* raw characters between the quotes, owned copy */
    struct napi_XmlAttribute* next; /* next attribute of the element, or null */
} napi_XmlAttribute;

/* One node. Elements have a name, attributes and children; text nodes have text. */
typedef struct napi_XmlNode {
    napi_XmlNodeType type;
    char* name;                    /* element name, or null for a text node */
    char* text;                    /* text node's characters, or null for an element */
    napi_XmlAttribute* attributes; /* first attribute, or null */
    struct napi_XmlNode* parent;   /* containing element; null for the root */
    struct napi_XmlNode* firstChild;
    struct napi_XmlNode* lastChild; /* null exactly when firstChild is null */
    struct napi_XmlNode* nextSibling;
} napi_XmlNode;

/* A parsed document: its single root element, or null. */
typedef struct napi_XmlTree {
    napi_XmlNode* root;
} napi_XmlTree;

/* Results of napi_parseXml. */
typedef enum napi_XmlParseResult {
    NAPI_XML_PARSE_OK = 0,
    NAPI_XML_PARSE_INVALID_PARAM = 1,   /* null text or null tree record */
    NAPI_XML_PARSE_NO_MEMORY = 2,       /* an allocation failed */
    NAPI_XML_PARSE_SYNTAX_ERROR = 3,    /* the text is not well formed for this reader */
    NAPI_XML_PARSE_MISMATCH_TAG = 4,    /* a closing tag names another element */
    NAPI_XML_PARSE_TRAILING_CONTENT = 5 /* more than comments, instructions, declarations after the root */
} napi_XmlParseResult;

NAPI_LAYOUT(sizeof(napi_XmlNodeType) == 4, "napi_XmlNodeType is 4 bytes");
NAPI_LAYOUT(sizeof(napi_XmlAttribute) == 24, "napi_XmlAttribute is 24 bytes");
NAPI_LAYOUT(offsetof(napi_XmlAttribute, value) == 8, "value at 8");
NAPI_LAYOUT(offsetof(napi_XmlAttribute, next) == 16, "next at 16");
NAPI_LAYOUT(sizeof(napi_XmlNode) == 64, "napi_XmlNode is 64 bytes");
NAPI_LAYOUT(offsetof(napi_XmlNode, name) == 8, "name at 8");
NAPI_LAYOUT(offsetof(napi_XmlNode, text) == 16, "text at 16");
NAPI_LAYOUT(offsetof(napi_XmlNode, attributes) == 24, "attributes at 24");
NAPI_LAYOUT(offsetof(napi_XmlNode, parent) == 32, "parent at 32");
NAPI_LAYOUT(offsetof(napi_XmlNode, firstChild) == 40, "firstChild at 40");
NAPI_LAYOUT(offsetof(napi_XmlNode, lastChild) == 48, "lastChild at 48");
NAPI_LAYOUT(offsetof(napi_XmlNode, nextSibling) == 56, "nextSibling at 56");
NAPI_LAYOUT(sizeof(napi_XmlTree) == 8, "napi_XmlTree is 8 bytes");

/* Parses xmlText (only read) into outTree->root. Returns a napi_XmlParseResult. */
int napi_parseXml(const char* xmlText, napi_XmlTree* outTree);

/* Frees the tree at tree->root (null allowed) and sets root to null; the
 * record itself stays the caller's. A null tree does nothing. */
void napi_freeXmlTree(napi_XmlTree* tree);

/* Frees a detached subtree: children first, then attributes, name, text and
 * the node. Does not unlink it from a parent. A null node does nothing. */
void napi_freeXmlNode(napi_XmlNode* node);

/* The text of a napi_XmlParseResult, e.g. "closing tag names another element"
 * for NAPI_XML_PARSE_MISMATCH_TAG; "unknown result" for any other value. Never
 * null; the text is static. */
const char* napi_describeXmlResult(int result);

/* Results of napi_decodeXmlText. */
typedef enum napi_XmlDecodeResult {
    NAPI_XML_DECODE_OK = 0,
    NAPI_XML_DECODE_INVALID_PARAM = 1, /* null text, or null out with outSize above 0 */
    NAPI_XML_DECODE_NO_ROOM = 2,       /* the decoded text and its zero do not fit outSize bytes */
    NAPI_XML_DECODE_BAD_REFERENCE = 3  /* an & that starts no known entity or valid character reference */
} napi_XmlDecodeResult;

/* Decodes a raw attribute value or text node into out (outSize bytes):
 * the entities &lt; &gt; &amp; &apos; &quot; and the character references
 * &#N; (decimal) and &#xN; (hexadecimal) become their characters, written as
 * UTF-8; every other byte is copied. A character reference must name a
 * character XML allows: tab, line feed, carriage return, U+0020 to U+D7FF,
 * U+E000 to U+FFFD or U+10000 to U+10FFFF. Other entity names (those a
 * document type declaration would define) are bad references.
 *
 * Returns a napi_XmlDecodeResult. When outLength is not null it receives:
 *   OK             the decoded length (out holds it and a zero);
 *   NO_ROOM        the length the decoded text needs, without its zero, so
 *                  a buffer of *outLength + 1 bytes is enough (out = 0 with
 *                  outSize = 0 measures);
 *   BAD_REFERENCE  the offset in text of the & that starts the bad reference;
 *   INVALID_PARAM  nothing is written.
 * On every result but OK and INVALID_PARAM, out holds the empty string when
 * outSize is above 0. The decoded text may hold a zero byte only if text does
 * not (&#0; is a bad reference), so it is always a whole C string. */
int napi_decodeXmlText(const char* text, char* out, size_t outSize, size_t* outLength);

NAPI_EXTERN_C_END

#endif
