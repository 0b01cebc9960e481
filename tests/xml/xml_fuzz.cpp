// libFuzzer target for the XML reader, built for the host with
// AddressSanitizer from the same implementation file as the runtime object.
// Each input is parsed twice: once as it is, checking the returned tree's
// links, then with one allocation refused (chosen from the input), which must
// give NO_MEMORY. Both runs must leave no block allocated. The input is also
// decoded as a raw value into a small buffer, whose result must agree with
// the length it reports.
#include <napi_xml_impl.h>
#undef malloc
#undef calloc
#undef free
#include <stdio.h>
#include <stdlib.h>

static long live_blocks, alloc_calls, fail_at;

extern "C" void* xml_host_malloc(size_t n) {
    if (++alloc_calls == fail_at) return 0;
    void* p = malloc(n);
    if (p) live_blocks++;
    return p;
}

extern "C" void* xml_host_calloc(size_t count, size_t size) {
    if (++alloc_calls == fail_at) return 0;
    void* p = calloc(count, size);
    if (p) live_blocks++;
    return p;
}

extern "C" void xml_host_free(void* p) {
    if (p) live_blocks--;
    free(p);
}

static void fail(const char* what) {
    fprintf(stderr, "xml_fuzz: %s\n", what);
    abort();
}

static void check_node(const napi_XmlNode* n) {
    if (n->type == NAPI_XML_NODE_TEXT) {
        if (!n->text || n->name || n->attributes || n->firstChild || n->lastChild) fail("text node fields");
        return;
    }
    if (n->type != NAPI_XML_NODE_ELEMENT || !n->name || n->text) fail("element fields");
    if (!napi_xmlIsNameStart(n->name[0])) fail("element name start");
    for (const char* c = n->name; *c; c++)
        if (!napi_xmlIsNameChar(*c)) fail("element name character");
    for (const napi_XmlAttribute* a = n->attributes; a; a = a->next)
        if (!a->name || !a->value || !napi_xmlIsNameStart(a->name[0])) fail("attribute fields");
    if (!n->firstChild != !n->lastChild) fail("firstChild and lastChild");
}

// Visits every node without recursion: down firstChild, along nextSibling,
// up parent, checking each link before following it.
static void check_tree(const napi_XmlNode* root) {
    if (root->type != NAPI_XML_NODE_ELEMENT || root->parent || root->nextSibling) fail("root fields");
    const napi_XmlNode* n = root;
    for (;;) {
        check_node(n);
        if (n->firstChild) {
            if (n->firstChild->parent != n) fail("parent of a first child");
            n = n->firstChild;
            continue;
        }
        while (n != root && !n->nextSibling) {
            if (n->parent->lastChild != n) fail("lastChild");
            n = n->parent;
        }
        if (n == root) return;
        if (n->nextSibling->parent != n->parent) fail("parent of a sibling");
        n = n->nextSibling;
    }
}

static int parse_once(const char* text, long refuse) {
    napi_XmlTree tree;
    alloc_calls = 0;
    fail_at = refuse;
    int rc = napi_parseXml(text, &tree);
    if (rc < NAPI_XML_PARSE_OK || rc > NAPI_XML_PARSE_TRAILING_CONTENT || rc == NAPI_XML_PARSE_INVALID_PARAM)
        fail("result code");
    if (rc == NAPI_XML_PARSE_OK) {
        if (!tree.root) fail("OK without a root");
        check_tree(tree.root);
    } else if (tree.root) {
        fail("failure left a root");
    }
    napi_freeXmlTree(&tree);
    if (tree.root) fail("root after free");
    if (live_blocks) fail("blocks left allocated");
    return rc;
}

static void decode_once(const char* text) {
    char out[32];
    size_t length = 0;
    int rc = napi_decodeXmlText(text, out, sizeof out, &length);
    if (rc == NAPI_XML_DECODE_OK && strlen(out) != length) fail("decoded length");
    if (rc == NAPI_XML_DECODE_NO_ROOM && (length < sizeof out || out[0])) fail("no room with room");
    if (rc == NAPI_XML_DECODE_BAD_REFERENCE && (length >= strlen(text) || text[length] != '&' || out[0]))
        fail("bad reference offset");
    if (rc < NAPI_XML_DECODE_OK || rc > NAPI_XML_DECODE_BAD_REFERENCE || rc == NAPI_XML_DECODE_INVALID_PARAM)
        fail("decode result");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = (char*)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = 0;
    parse_once(text, 0);
    decode_once(text);
    long total = alloc_calls;
    if (total > 0) {
        unsigned long h = 5381;
        for (size_t i = 0; i < size; i++) h = h * 33 + data[i];
        if (parse_once(text, 1 + (long)(h % (unsigned long)total)) != NAPI_XML_PARSE_NO_MEMORY)
            fail("a refused allocation did not give NO_MEMORY");
    }
    free(text);
    return 0;
}
