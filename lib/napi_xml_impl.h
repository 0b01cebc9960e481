/* The XML reader: one forward pass over the text with a single cursor,
 * building the tree as it goes. Included by the runtime object napi_xml; every
 * function here except napi_parseXml, napi_freeXmlTree and napi_freeXmlNode is
 * file-local.
 *
 * Nesting costs no stack: elements are opened and closed in a loop that climbs
 * back up through the parent links, and freeing walks the tree the same way. */
#ifndef NORVANE_NAPI_XML_IMPL_H
#define NORVANE_NAPI_XML_IMPL_H

#include <napi_xml.h>
#include <string.h>
#include <ctype.h>
#include <liballoc/alloc.h>

/* The parser's state. lastAttribute is the tail of the attribute list of the
 * start tag being read, so that appending an attribute costs constant time. */
typedef struct napi_XmlParser {
    const char* cursor;
    napi_XmlAttribute* lastAttribute;
} napi_XmlParser;

/* ---- Character classes and primitives ---- */

static int napi_xmlIsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

static int napi_xmlIsNameChar(char c) {
    return napi_xmlIsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

static int napi_xmlStartsWith(const char* text, const char* pattern) {
    /* The text's terminating zero differs from every pattern byte. */
    for (; *pattern; text++, pattern++) {
        if (*text != *pattern) return 0;
    }
    return 1;
}

static void napi_xmlSkipSpaces(napi_XmlParser* parser) {
    const char* p = parser->cursor;
    while (isspace((unsigned char)*p)) p++;
    parser->cursor = p;
}

static char* napi_xmlDupRange(const char* begin, const char* end) {
    size_t n;
    char* copy;
    if (end < begin) return 0;
    n = (size_t)(end - begin);
    copy = (char*)malloc(n + 1);
    if (!copy) return 0;
    if (n) memcpy(copy, begin, n);
    copy[n] = 0;
    return copy;
}

static napi_XmlNode* napi_xmlCreateNode(napi_XmlNodeType type) {
    napi_XmlNode* node = (napi_XmlNode*)calloc(1, sizeof(napi_XmlNode));
    if (node) node->type = type;
    return node;
}

static int napi_xmlAppendChild(napi_XmlNode* parent, napi_XmlNode* child) {
    if (!parent || !child) return 1;
    child->parent = parent;
    if (!parent->firstChild) {
        parent->firstChild = child;
    } else {
        parent->lastChild->nextSibling = child;
    }
    parent->lastChild = child;
    return 0;
}

/* A text node holding a copy of [begin, end), appended to parent. */
static int napi_xmlAddTextNode(napi_XmlNode* parent, const char* begin, const char* end) {
    napi_XmlNode* node = napi_xmlCreateNode(NAPI_XML_NODE_TEXT);
    if (!node) return NAPI_XML_PARSE_NO_MEMORY;
    node->text = napi_xmlDupRange(begin, end);
    if (!node->text) {
        napi_freeXmlNode(node);
        return NAPI_XML_PARSE_NO_MEMORY;
    }
    napi_xmlAppendChild(parent, node);
    return NAPI_XML_PARSE_OK;
}

static int napi_xmlIsAllSpaces(const char* begin, const char* end) {
    for (; begin < end; begin++) {
        if (!isspace((unsigned char)*begin)) return 0;
    }
    return 1;
}

static void napi_xmlFreeAttributes(napi_XmlAttribute* attr) {
    while (attr) {
        napi_XmlAttribute* next = attr->next;
        free(attr->name);
        free(attr->value);
        free(attr);
        attr = next;
    }
}

/* ---- Freeing ---- */

void napi_freeXmlNode(napi_XmlNode* node) {
    /* Depth-first without recursion: each child is taken off the head of its
     * parent's list (its next sibling read first) and its parent field is
     * pointed at the node it came from, which is the way back up. The top
     * node's own parent is never followed. A node's next sibling is the node
     * visited after the node's subtree, and its attributes are read when the
     * node is freed: both are fetched into the cache on the way down, so that
     * a large tree is not walked one cache miss at a time. Nodes are mostly
     * allocated one after the other, in document order or (blocks reused
     * last-freed first) the reverse: the lines 1, 2, 4 and 8 KiB either side
     * of a node are fetched too, the nodes visited a little later. */
    napi_XmlNode* cur = node;
    while (cur) {
        napi_XmlNode* child = cur->firstChild;
        napi_XmlNode* up;
        if (child) {
            napi_XmlNode* next = child->nextSibling;
            if (next) __builtin_prefetch(next, 1);
            if (child->attributes) __builtin_prefetch(child->attributes);
            for (int d = 1024; d <= 8192; d *= 2) {
                __builtin_prefetch((char*)child + d, 1);
                __builtin_prefetch((char*)child - d, 1);
            }
            cur->firstChild = next;
            child->parent = cur;
            cur = child;
            continue;
        }
        up = (cur == node) ? 0 : cur->parent;
        napi_xmlFreeAttributes(cur->attributes);
        free(cur->name);
        free(cur->text);
        free(cur);
        cur = up;
    }
}

void napi_freeXmlTree(napi_XmlTree* tree) {
    if (!tree) return;
    napi_freeXmlNode(tree->root);
    tree->root = 0;
}

/* ---- Skipping markup ---- */

/* Each skipper starts on the opener its caller recognised and ends just past
 * the markup; the input ending first is a syntax error. */

static int napi_xmlSkipComment(napi_XmlParser* parser) {
    const char* p = parser->cursor + 4;
    for (; *p; p++) {
        if (p[0] == '-' && p[1] == '-' && p[2] == '>') {
            parser->cursor = p + 3;
            return NAPI_XML_PARSE_OK;
        }
    }
    return NAPI_XML_PARSE_SYNTAX_ERROR;
}

static int napi_xmlSkipInstruction(napi_XmlParser* parser) {
    const char* p = parser->cursor + 2;
    for (; *p; p++) {
        if (p[0] == '?' && p[1] == '>') {
            parser->cursor = p + 2;
            return NAPI_XML_PARSE_OK;
        }
    }
    return NAPI_XML_PARSE_SYNTAX_ERROR;
}

/* A declaration ends at the first '>' outside quotes and brackets, so a
 * document type declaration is skipped whole with its internal subset. */
static int napi_xmlSkipDeclaration(napi_XmlParser* parser) {
    const char* p = parser->cursor + 2;
    size_t depth = 0;
    char quote = 0;
    for (; *p; p++) {
        char c = *p;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            depth++;
        } else if (c == ']') {
            if (depth > 0) depth--;
        } else if (c == '>' && depth == 0) {
            parser->cursor = p + 1;
            return NAPI_XML_PARSE_OK;
        }
    }
    return NAPI_XML_PARSE_SYNTAX_ERROR;
}

/* White space, comments, processing instructions and declarations, as found
 * before and after the root element. */
static int napi_xmlSkipMisc(napi_XmlParser* parser) {
    for (;;) {
        int rc;
        napi_xmlSkipSpaces(parser);
        if (napi_xmlStartsWith(parser->cursor, "<!--")) {
            rc = napi_xmlSkipComment(parser);
        } else if (napi_xmlStartsWith(parser->cursor, "<?")) {
            rc = napi_xmlSkipInstruction(parser);
        } else if (napi_xmlStartsWith(parser->cursor, "<!")) {
            rc = napi_xmlSkipDeclaration(parser);
        } else {
            return NAPI_XML_PARSE_OK;
        }
        if (rc != NAPI_XML_PARSE_OK) return rc;
    }
}

/* ---- Names, attributes, character data ---- */

static int napi_xmlParseName(napi_XmlParser* parser, char** outName) {
    const char* begin = parser->cursor;
    const char* end;
    char* name;
    if (!napi_xmlIsNameStart(*begin)) return NAPI_XML_PARSE_SYNTAX_ERROR;
    end = begin + 1;
    while (napi_xmlIsNameChar(*end)) end++;
    name = napi_xmlDupRange(begin, end);
    *outName = name;
    if (!name) return NAPI_XML_PARSE_NO_MEMORY;
    parser->cursor = end;
    return NAPI_XML_PARSE_OK;
}

/* Fills a new attribute record: name, '=', quoted value. */
static int napi_xmlReadAttribute(napi_XmlParser* parser, napi_XmlAttribute* attr) {
    const char* end;
    char quote;
    int rc = napi_xmlParseName(parser, &attr->name);
    if (rc != NAPI_XML_PARSE_OK) return rc;
    napi_xmlSkipSpaces(parser);
    if (*parser->cursor != '=') return NAPI_XML_PARSE_SYNTAX_ERROR;
    parser->cursor++;
    napi_xmlSkipSpaces(parser);
    quote = *parser->cursor;
    if (quote != '"' && quote != '\'') return NAPI_XML_PARSE_SYNTAX_ERROR;
    end = ++parser->cursor;
    while (*end && *end != quote) end++;
    if (!*end) return NAPI_XML_PARSE_SYNTAX_ERROR;
    attr->value = napi_xmlDupRange(parser->cursor, end);
    if (!attr->value) return NAPI_XML_PARSE_NO_MEMORY;
    parser->cursor = end + 1;
    return NAPI_XML_PARSE_OK;
}

/* Reads one attribute and appends it to the node's list, after the earlier
 * ones (a repeated name included), through the tail that the start tag keeps.
 * On failure nothing of it is kept. */
static int napi_xmlParseAttribute(napi_XmlParser* parser, napi_XmlNode* node) {
    napi_XmlAttribute* attr = (napi_XmlAttribute*)calloc(1, sizeof(napi_XmlAttribute));
    int rc;
    if (!attr) return NAPI_XML_PARSE_NO_MEMORY;
    rc = napi_xmlReadAttribute(parser, attr);
    if (rc != NAPI_XML_PARSE_OK) {
        napi_xmlFreeAttributes(attr);
        return rc;
    }
    if (!node->attributes) {
        node->attributes = attr;
    } else {
        parser->lastAttribute->next = attr;
    }
    parser->lastAttribute = attr;
    return NAPI_XML_PARSE_OK;
}

/* Character data up to the next '<' or the end; blank runs make no node. */
static int napi_xmlParseTextNode(napi_XmlParser* parser, napi_XmlNode* parent) {
    const char* begin = parser->cursor;
    const char* end = strchrnul(begin, '<');
    parser->cursor = end;
    if (napi_xmlIsAllSpaces(begin, end)) return NAPI_XML_PARSE_OK;
    return napi_xmlAddTextNode(parent, begin, end);
}

/* A CDATA section always makes a text node, even an empty or blank one. */
static int napi_xmlParseCDataNode(napi_XmlParser* parser, napi_XmlNode* parent) {
    const char* begin = parser->cursor + 9;
    const char* end = begin;
    while (*end && !(end[0] == ']' && end[1] == ']' && end[2] == '>')) end++;
    if (!*end) return NAPI_XML_PARSE_SYNTAX_ERROR;
    parser->cursor = end + 3;
    return napi_xmlAddTextNode(parent, begin, end);
}

/* ---- Elements ---- */

/* The rest of a start tag after its '<': the name, straight after it, then
 * attributes up to '>' (*isEmpty = 0) or "/>" (*isEmpty = 1). */
static int napi_xmlParseStartTag(napi_XmlParser* parser, napi_XmlNode* node, int* isEmpty) {
    int rc = napi_xmlParseName(parser, &node->name);
    if (rc != NAPI_XML_PARSE_OK) return rc;
    parser->lastAttribute = 0;
    for (;;) {
        const char* c;
        napi_xmlSkipSpaces(parser);
        c = parser->cursor;
        if (c[0] == '/' && c[1] == '>') {
            parser->cursor = c + 2;
            *isEmpty = 1;
            return NAPI_XML_PARSE_OK;
        }
        if (c[0] == '>') {
            parser->cursor = c + 1;
            *isEmpty = 0;
            return NAPI_XML_PARSE_OK;
        }
        if (!c[0]) return NAPI_XML_PARSE_SYNTAX_ERROR;
        /* Anything else, a lone '/' too, must start an attribute. */
        rc = napi_xmlParseAttribute(parser, node);
        if (rc != NAPI_XML_PARSE_OK) return rc;
    }
}

/* A closing tag "</name>" for the element `open`; the cursor is on "</". The
 * name is copied and compared exactly. */
static int napi_xmlParseEndTag(napi_XmlParser* parser, napi_XmlNode* open) {
    char* name = 0;
    int same;
    int rc;
    parser->cursor += 2;
    rc = napi_xmlParseName(parser, &name);
    if (rc != NAPI_XML_PARSE_OK) return rc;
    same = strcmp(name, open->name) == 0;
    free(name);
    if (!same) return NAPI_XML_PARSE_MISMATCH_TAG;
    napi_xmlSkipSpaces(parser);
    if (*parser->cursor != '>') return NAPI_XML_PARSE_SYNTAX_ERROR;
    parser->cursor++;
    return NAPI_XML_PARSE_OK;
}

/* Reads the content of `open` up to the next child start tag (*childAt = 1,
 * cursor on its '<') or to the end of `open`'s closing tag (*childAt = 0). */
static int napi_xmlParseContent(napi_XmlParser* parser, napi_XmlNode* open, int* childAt) {
    for (;;) {
        const char* c = parser->cursor;
        int rc;
        if (c[0] == '<') {
            if (c[1] == '/') {
                *childAt = 0;
                return napi_xmlParseEndTag(parser, open);
            }
            if (napi_xmlStartsWith(c, "<!--")) {
                rc = napi_xmlSkipComment(parser);
            } else if (napi_xmlStartsWith(c, "<![CDATA[")) {
                rc = napi_xmlParseCDataNode(parser, open);
            } else if (c[1] == '?') {
                rc = napi_xmlSkipInstruction(parser);
            } else {
                /* A child element; "<!" of a declaration and "< " fail as names. */
                *childAt = 1;
                return NAPI_XML_PARSE_OK;
            }
        } else {
            rc = napi_xmlParseTextNode(parser, open);
            if (rc == NAPI_XML_PARSE_OK && !*parser->cursor) rc = NAPI_XML_PARSE_SYNTAX_ERROR;
        }
        if (rc != NAPI_XML_PARSE_OK) return rc;
    }
}

/* Parses the element at the cursor with everything inside it. Children are
 * attached as soon as they are created and the innermost open element is
 * tracked through the parent links, so nesting uses no stack. The top element
 * holds everything made so far: on a failure freeing it frees all of it, and
 * *outNode is written only on success. */
static int napi_xmlParseElement(napi_XmlParser* parser, napi_XmlNode** outNode) {
    napi_XmlNode* top = 0;
    napi_XmlNode* open = 0;
    int rc;
    if (*parser->cursor != '<') return NAPI_XML_PARSE_SYNTAX_ERROR;
    for (;;) {
        /* The cursor is on the '<' of a start tag whose element goes into `open`. */
        napi_XmlNode* node = napi_xmlCreateNode(NAPI_XML_NODE_ELEMENT);
        int isEmpty = 0;
        int childAt = 0;
        if (!node) {
            rc = NAPI_XML_PARSE_NO_MEMORY;
            break;
        }
        if (open) {
            napi_xmlAppendChild(open, node);
        } else {
            top = node;
        }
        parser->cursor++;
        rc = napi_xmlParseStartTag(parser, node, &isEmpty);
        if (rc != NAPI_XML_PARSE_OK) break;
        if (!isEmpty) {
            open = node;
        } else if (node == top) {
            *outNode = top;
            return NAPI_XML_PARSE_OK;
        }
        /* Content, climbing out of every element that closes, until a child
         * start tag or the end of the top element. */
        for (;;) {
            rc = napi_xmlParseContent(parser, open, &childAt);
            if (rc != NAPI_XML_PARSE_OK || childAt) break;
            if (open == top) {
                *outNode = top;
                return NAPI_XML_PARSE_OK;
            }
            open = open->parent;
        }
        if (rc != NAPI_XML_PARSE_OK) break;
    }
    napi_freeXmlNode(top);
    return rc;
}

/* ---- The document ---- */

int napi_parseXml(const char* xmlText, napi_XmlTree* outTree) {
    napi_XmlParser parser;
    napi_XmlNode* root = 0;
    int rc;
    if (!xmlText || !outTree) return NAPI_XML_PARSE_INVALID_PARAM;
    outTree->root = 0;
    parser.cursor = xmlText;
    parser.lastAttribute = 0;
    rc = napi_xmlSkipMisc(&parser);
    if (rc != NAPI_XML_PARSE_OK) return rc;
    rc = napi_xmlParseElement(&parser, &root);
    if (rc != NAPI_XML_PARSE_OK) return rc;
    outTree->root = root;
    rc = napi_xmlSkipMisc(&parser);
    if (rc == NAPI_XML_PARSE_OK && *parser.cursor) rc = NAPI_XML_PARSE_TRAILING_CONTENT;
    if (rc != NAPI_XML_PARSE_OK) napi_freeXmlTree(outTree);
    return rc;
}

/* ---- Result texts ---- */

const char* napi_describeXmlResult(int result) {
    static const char* const texts[] = {
        "ok",           "invalid parameter (null text or tree)", "out of memory",
        "syntax error", "closing tag names another element",     "content after the root element",
    };
    if (result < 0 || result >= (int)(sizeof texts / sizeof texts[0])) return "unknown result";
    return texts[result];
}

/* ---- Decoding entities and character references ---- */

/* The five predefined entities, name followed by ';', and their characters. */
static const struct napi_XmlEntity {
    const char* name;
    char value;
} napi_xmlEntities[] = {
    {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'},
};

/* Characters XML allows in a document. */
static int napi_xmlIsChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

/* Reads the reference at p (just after '&') into its UTF-8 bytes. Returns the
 * reference's length after the '&' with bytes[0..*count), or 0 when it is bad. */
static size_t napi_xmlReadReference(const char* p, char bytes[4], size_t* count) {
    size_t i;
    unsigned long c = 0;
    const char* q = p + 1;
    int base = 10;
    for (i = 0; i < sizeof napi_xmlEntities / sizeof napi_xmlEntities[0]; i++) {
        if (napi_xmlStartsWith(p, napi_xmlEntities[i].name)) {
            bytes[0] = napi_xmlEntities[i].value;
            *count = 1;
            return strlen(napi_xmlEntities[i].name);
        }
    }
    if (*p != '#') return 0;
    if (*q == 'x') {
        base = 16;
        q++;
    }
    for (i = 0;; i++, q++) {
        int d;
        if (*q >= '0' && *q <= '9') d = *q - '0';
        else if (base == 16 && *q >= 'a' && *q <= 'f') d = *q - 'a' + 10;
        else if (base == 16 && *q >= 'A' && *q <= 'F') d = *q - 'A' + 10;
        else break;
        if (c <= 0x10FFFF) c = c * (unsigned long)base + (unsigned long)d; /* stops growing once too large */
    }
    if (i == 0 || *q != ';' || !napi_xmlIsChar(c)) return 0;
    if (c < 0x80) {
        bytes[0] = (char)c;
        *count = 1;
    } else if (c < 0x800) {
        bytes[0] = (char)(0xC0 | (c >> 6));
        bytes[1] = (char)(0x80 | (c & 0x3F));
        *count = 2;
    } else if (c < 0x10000) {
        bytes[0] = (char)(0xE0 | (c >> 12));
        bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (c & 0x3F));
        *count = 3;
    } else {
        bytes[0] = (char)(0xF0 | (c >> 18));
        bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = (char)(0x80 | (c & 0x3F));
        *count = 4;
    }
    return (size_t)(q + 1 - p);
}

/* One pass: bytes are written while they fit and counted all the way, so
 * NO_ROOM can tell the size needed. */
int napi_decodeXmlText(const char* text, char* out, size_t outSize, size_t* outLength) {
    const char* p = text;
    size_t length = 0;
    if (!text || (!out && outSize)) return NAPI_XML_DECODE_INVALID_PARAM;
    while (*p) {
        char bytes[4];
        size_t count = 1, i;
        bytes[0] = *p;
        if (*p == '&') {
            size_t used = napi_xmlReadReference(p + 1, bytes, &count);
            if (!used) {
                if (outSize) out[0] = 0;
                if (outLength) *outLength = (size_t)(p - text);
                return NAPI_XML_DECODE_BAD_REFERENCE;
            }
            p += used;
        }
        p++;
        for (i = 0; i < count; i++, length++)
            if (length + 1 < outSize) out[length] = bytes[i];
    }
    if (outLength) *outLength = length;
    if (length + 1 > outSize) {
        if (outSize) out[0] = 0;
        return NAPI_XML_DECODE_NO_ROOM;
    }
    out[length] = 0;
    return NAPI_XML_DECODE_OK;
}

#endif
