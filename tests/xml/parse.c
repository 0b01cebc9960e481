/* The XML reader as the kit ships it: result codes and tree shapes for a table
 * of documents, the public calls' edge cases and documents nested a million
 * levels deep.
 *
 * Built with XML_COUNTING, the program brings its own malloc/calloc/free: a
 * bump arena that counts live blocks, checks every free, records each block's
 * requested size and can refuse the n-th request. Then every row also checks
 * that nothing is left allocated and that every string and record is its own
 * block of exactly its size, and a real document is parsed with each of its
 * allocations refused in turn. */
#include <napi_xml.h>
#include <liballoc/alloc.h>
#include "../common/check.h"

#ifdef XML_COUNTING

enum { LIVE = 0x4c495645,
       DEAD = 0x44454144 };
typedef struct Block {
    uint64_t size;   /* bytes requested */
    uint32_t magic;  /* LIVE until freed */
    uint32_t zeroed; /* from calloc */
} Block;

#define ARENA_SIZE (1ul << 30)
static char* arena;
static uint64_t arena_used;
static long live_blocks; /* allocated and not yet freed */
static long bad_frees;   /* frees of a pointer that is not a live block */
static long alloc_calls; /* malloc and calloc calls since the last reset */
static long fail_at;     /* refuse the call with this number (0: none) */

static void* take(size_t n, int zeroed) {
    uint64_t need = sizeof(Block) + ((n + 15) & ~(uint64_t)15);
    Block* b;
    unsigned char* p;
    uint64_t i;
    if (++alloc_calls == fail_at) return 0;
    if (!arena) {
        /* PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS|MAP_NORESERVE */
        uint64_t r = enter_syscall(SYS_MMAP, 0, ARENA_SIZE, 3, 0x4022, (uint64_t)-1, 0);
        if (r >= (uint64_t)-4095) return 0;
        arena = (char*)r;
    }
    if (arena_used + need > ARENA_SIZE) return 0;
    b = (Block*)(arena + arena_used);
    arena_used += need;
    b->size = n;
    b->magic = LIVE;
    b->zeroed = zeroed;
    live_blocks++;
    /* Fresh malloc memory is not zero: a missing terminator shows. */
    p = (unsigned char*)(b + 1);
    for (i = 0; i < n; i++) p[i] = zeroed ? 0 : 0xA5;
    return p;
}

void* malloc(size_t n) { return take(n, 0); }

void* calloc(size_t count, size_t size) {
    if (size && count > (size_t)-1 / size) return 0;
    return take(count * size, 1);
}

void free(void* ptr) {
    Block* b;
    if (!ptr) return;
    b = (Block*)ptr - 1;
    if ((char*)b < arena || (char*)b >= arena + arena_used || b->magic != LIVE) {
        bad_frees++;
        return;
    }
    b->magic = DEAD;
    if (--live_blocks == 0) arena_used = 0;
}

/* 1 if p is a live block of exactly n bytes, zero-filled when calloc is set. */
static int is_block(const void* p, uint64_t n, int from_calloc) {
    const Block* b = (const Block*)p - 1;
    return p && b->magic == LIVE && b->size == n && (int)b->zeroed == from_calloc;
}

#else

/* The archive's allocator: nothing is counted and every check of it passes. */
static long live_blocks, bad_frees, alloc_calls, fail_at;
static int is_block(const void* p, uint64_t n, int from_calloc) { return p != 0; }

#endif

static void reset_counts(void) {
    alloc_calls = 0;
    fail_at = 0;
}

/* ---- Text helpers ---- */

static uint64_t slen(const char* s) {
    const char* p = s;
    while (*p) p++;
    return (uint64_t)(p - s);
}

typedef struct Out {
    char buf[2048];
    uint64_t len;
} Out;

static void put(Out* o, const char* s) {
    while (*s && o->len + 1 < sizeof o->buf) o->buf[o->len++] = *s++;
    o->buf[o->len] = 0;
}

static void put_dec(Out* o, long v) {
    char b[24];
    int i = 23;
    b[i] = 0;
    do b[--i] = (char)('0' + v % 10);
    while ((v /= 10) > 0);
    put(o, b + i);
}

/* A string of the tree: its own malloc block of exactly its length plus one. */
static void put_owned(Out* o, const char* s) {
    if (!s) {
        put(o, "!null");
        return;
    }
    put(o, s);
    if (!is_block(s, slen(s) + 1, 0)) put(o, "!block");
}

/* ---- Canonical dump ----
 * element: name{attr=[value] ...}(child child ...); text: "text".
 * A broken link or ownership rule shows as a word starting with '!'. */

static void dump_node(Out* o, const napi_XmlNode* n, const napi_XmlNode* parent) {
    const napi_XmlNode* c;
    const napi_XmlNode* last = 0;
    const napi_XmlAttribute* a;
    if (n->parent != parent) put(o, "!parent");
    if (!is_block(n, sizeof *n, 1)) put(o, "!block");
    if (n->type == NAPI_XML_NODE_TEXT) {
        if (n->name || n->attributes || n->firstChild || n->lastChild) put(o, "!text");
        put(o, "\"");
        put_owned(o, n->text);
        put(o, "\"");
        return;
    }
    if (n->type != NAPI_XML_NODE_ELEMENT || n->text) put(o, "!element");
    put_owned(o, n->name);
    if (n->attributes) {
        put(o, "{");
        for (a = n->attributes; a; a = a->next) {
            if (!is_block(a, sizeof *a, 1)) put(o, "!block");
            put_owned(o, a->name);
            put(o, "=[");
            put_owned(o, a->value);
            put(o, a->next ? "] " : "]");
        }
        put(o, "}");
    }
    if (n->firstChild) {
        put(o, "(");
        for (c = n->firstChild; c; c = c->nextSibling) {
            if (c != n->firstChild) put(o, " ");
            dump_node(o, c, n);
            last = c;
        }
        put(o, ")");
    }
    if (last != n->lastChild) put(o, "!lastChild");
}

/* Parses a copy of doc, scrubs the copy (the tree must not point into it),
 * and gives the result code followed by the dump of the tree. */
static void parse_and_dump(const char* doc, Out* o) {
    static char copy[1024];
    napi_XmlTree tree;
    uint64_t i, n = slen(doc);
    int rc;
    for (i = 0; i <= n; i++) copy[i] = doc[i];
    tree.root = (napi_XmlNode*)&tree; /* must be overwritten */
    rc = napi_parseXml(copy, &tree);
    for (i = 0; i < n; i++) copy[i] = 'Z';
    o->len = 0;
    o->buf[0] = 0;
    put_dec(o, rc);
    if (tree.root) {
        put(o, " ");
        if (tree.root->nextSibling) put(o, "!rootSibling");
        dump_node(o, tree.root, 0);
    }
    napi_freeXmlTree(&tree);
    if (tree.root) put(o, " !rootAfterFree");
}

/* ---- The table ---- */

typedef struct Row {
    const char* doc;
    const char* want; /* result code, then the tree when there is one */
} Row;

static const Row rows[] = {
    /* attributes and quotes */
    {"<a x = '1' y=\"2\"/>", "0 a{x=[1] y=[2]}"},
    {"<a x=\"1\"y=\"2\"/>", "0 a{x=[1] y=[2]}"},
    {"<a x=\"1\" x=\"2\"/>", "0 a{x=[1] x=[2]}"},
    {"<a e='5' d='4' c='3' b='2' a='1'/>", "0 a{e=[5] d=[4] c=[3] b=[2] a=[1]}"},
    {"<a x='\"'/>", "0 a{x=[\"]}"},
    {"<a x=\"'\"/>", "0 a{x=[']}"},
    {"<a x=\"<&>\"/>", "0 a{x=[<&>]}"},
    {"<a x=\"&amp; \t\r\n\"/>", "0 a{x=[&amp; \t\r\n]}"},
    {"<a x=\"\"/>", "0 a{x=[]}"},
    {"<a\t\r\nx\v=\f'1'\n/>", "0 a{x=[1]}"},
    {"<a x='1'><b y='2'/><c z='3' w='4'/></a>", "0 a{x=[1]}(b{y=[2]} c{z=[3] w=[4]})"},
    {"<a x=1/>", "3"},
    {"<a x>", "3"},
    {"<a x/>", "3"},
    {"<a/ >", "3"},
    {"<a x=\"1/>", "3"},
    {"<a x='1\"/>", "3"},
    {"<a x='1'", "3"},
    {"<a", "3"},
    /* names */
    {"<:a/>", "0 :a"},
    {"<a-b.c_1/>", "0 a-b.c_1"},
    {"<ns:item xml:lang='en'/>", "0 ns:item{xml:lang=[en]}"},
    {"< a/>", "3"},
    {"<1a/>", "3"},
    {"<-a/>", "3"},
    {"<.a/>", "3"},
    {"<a\xe9/>", "3"},
    {"<\xe9/>", "3"},
    {"<a \xe9='1'/>", "3"},
    /* closing tags */
    {"<a></a >", "0 a"},
    {"<a></a\n\t>", "0 a"},
    {"<a></ a>", "3"},
    {"<a></a x>", "3"},
    {"<a></a", "3"},
    {"<a></A>", "4"},
    {"<a></ab>", "4"},
    {"<ab></a>", "4"},
    {"<a><b></a></b>", "4"},
    /* character data, CDATA, comments and instructions inside */
    {"<a>x<!--c-->y</a>", "0 a(\"x\" \"y\")"},
    {"<a> <b/> </a>", "0 a(b)"},
    {"<a> x </a>", "0 a(\" x \")"},
    {"<a> \t\r\n\v\f</a>", "0 a"},
    {"<a>\xa0</a>", "0 a(\"\xa0\")"},
    {"<a>&lt;</a>", "0 a(\"&lt;\")"},
    {"<a>a]]>b > c</a>", "0 a(\"a]]>b > c\")"},
    {"<a>x<![CDATA[y]]>z</a>", "0 a(\"x\" \"y\" \"z\")"},
    {"<a>x<?p?>y</a>", "0 a(\"x\" \"y\")"},
    {"<a><![CDATA[ ]]></a>", "0 a(\" \")"},
    {"<a><![CDATA[]]></a>", "0 a(\"\")"},
    {"<a><![CDATA[<b>]]]></a>", "0 a(\"<b>]\")"},
    {"<a><b>t</b>u<c x='1'/><d><e/></d></a>", "0 a(b(\"t\") \"u\" c{x=[1]} d(e))"},
    {"<a>text", "3"},
    {"<a><b/>", "3"},
    {"<a>", "3"},
    {"<a><!-- x</a>", "3"},
    {"<a><?p</a>", "3"},
    {"<a><![CDATA[x</a>", "3"},
    {"<a><!DOCTYPE b></a>", "3"},
    {"<a>< b/></a>", "3"},
    /* prolog and epilogue */
    {"<?xml version=\"1.0\"?><a/><!-- end -->", "0 a"},
    {"\t<?xml version='1.0'?>\n<!--c-->\n<a/>\n", "0 a"},
    {"<!----><a/>", "0 a"},
    {"<!--->--><a/>", "0 a"},
    {"<!-->--><a/>", "0 a"},
    {"<!--a--b--><a/>", "0 a"},
    {"<!--><a/>", "3"},
    {"<?\?><a/>", "0 a"},
    {"<?><a/>", "3"},
    {"<![CDATA[x]]><a/>", "0 a"},
    {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)><!ATTLIST a x CDATA \"]>\">]><a/>", "0 a"},
    {"<!DOCTYPE a [<!ENTITY e '>[<'>]><a/><!DOCTYPE b>", "0 a"},
    {"<!DOCTYPE a ]><a/>", "0 a"},
    {"<!DOCTYPE a [<!-- it's -->]><a/>", "3"},
    {"<!DOCTYPE a", "3"},
    {"<a/><b/>", "5"},
    {"<a/>x", "5"},
    {"<a/></a>", "5"},
    {"<a/><!-- x", "3"},
    {"<a/><?p", "3"},
    {"", "3"},
    {" \n ", "3"},
    {"<!-- only -->", "3"},
    {"x<a/>", "3"},
    {"\xef\xbb\xbf<a/>", "3"},
};

static void table(void) {
    Out o;
    uint64_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        parse_and_dump(rows[i].doc, &o);
        check_str(rows[i].doc, o.buf, rows[i].want);
        check_u64(rows[i].doc, (uint64_t)live_blocks, 0);
    }
}

/* ---- The public calls' edge cases ---- */

static void calls(void) {
    napi_XmlTree tree;
    napi_XmlNode* old = (napi_XmlNode*)&tree;
    tree.root = old;
    check_u64("null text returns INVALID_PARAM", (uint64_t)napi_parseXml(0, &tree), 1);
    check_true("null text leaves root as it was", tree.root == old);
    check_u64("null tree returns INVALID_PARAM", (uint64_t)napi_parseXml("<a/>", 0), 1);
    check_u64("both null returns INVALID_PARAM", (uint64_t)napi_parseXml(0, 0), 1);
    tree.root = 0;
    napi_freeXmlTree(&tree);
    check_true("freeing an empty tree keeps root null", tree.root == 0);
    napi_freeXmlTree(0);
    napi_freeXmlNode(0);
    /* One record parsed into twice and freed twice. */
    check_u64("first parse", (uint64_t)napi_parseXml("<a><b/></a>", &tree), 0);
    napi_freeXmlTree(&tree);
    check_u64("second parse", (uint64_t)napi_parseXml("<c/>", &tree), 0);
    check_str("second root", tree.root ? tree.root->name : 0, "c");
    napi_freeXmlTree(&tree);
    napi_freeXmlTree(&tree);
    /* A detached subtree freed on its own, then the rest. */
    check_u64("subtree parse", (uint64_t)napi_parseXml("<a><b x='1'>t<c/></b><d/></a>", &tree), 0);
    if (tree.root && tree.root->firstChild) {
        napi_XmlNode* b = tree.root->firstChild;
        tree.root->firstChild = b->nextSibling;
        napi_freeXmlNode(b);
#ifdef XML_COUNTING
        check_u64("blocks left after freeing a subtree", (uint64_t)live_blocks, 4);
#endif
    }
    napi_freeXmlTree(&tree);
    check_u64("calls leave no block", (uint64_t)live_blocks, 0);
    check_u64("calls free only live blocks", (uint64_t)bad_frees, 0);
}

/* ---- Failure at every allocation of a real document ---- */
#ifdef XML_COUNTING

static const char real_doc[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE svg [<!ENTITY w \"10\"><!ELEMENT svg ANY>]>\n"
    "<!-- icon -->\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width='24' height=\"24\" viewBox=\"0 0 24 24\">\n"
    "  <title>Gear &amp; cog</title>\n"
    "  <g id=\"g1\" fill=\"none\"><path d=\"M0 0h24v24H0z\"/><?pi data?>\n"
    "    <circle cx=\"12\" cy=\"12\" r=\"3\"/>text<![CDATA[x < y]]>more</g>\n"
    "  <style><![CDATA[ ]]></style>\n"
    "</svg>\n"
    "<!-- end -->\n";

static void failures(void) {
    napi_XmlTree tree;
    long total, n;
    int rc;
    reset_counts();
    rc = napi_parseXml(real_doc, &tree);
    total = alloc_calls;
    check_u64("real document parses", (uint64_t)rc, 0);
    napi_freeXmlTree(&tree);
    check_true("real document allocates", total > 20);
    for (n = 1; n <= total; n++) {
        reset_counts();
        fail_at = n;
        rc = napi_parseXml(real_doc, &tree);
        if (rc != NAPI_XML_PARSE_NO_MEMORY || tree.root || live_blocks || bad_frees) {
            check_u64("refused allocation number", (uint64_t)n, 0);
            check_u64("  result", (uint64_t)rc, NAPI_XML_PARSE_NO_MEMORY);
            check_u64("  live blocks", (uint64_t)live_blocks, 0);
            check_u64("  bad frees", (uint64_t)bad_frees, 0);
            napi_freeXmlTree(&tree);
            break;
        }
    }
    reset_counts();
}
#endif

/* ---- Deep nesting ---- */

#define DEPTH 1000000l

static char* repeat_doc(const char* open, long opens, const char* close, long closes) {
    uint64_t lo = slen(open), lc = slen(close), at = 0;
    char* doc = (char*)malloc(lo * opens + lc * closes + 1);
    long i;
    uint64_t j;
    if (!doc) return 0;
    for (i = 0; i < opens; i++)
        for (j = 0; j < lo; j++) doc[at++] = open[j];
    for (i = 0; i < closes; i++)
        for (j = 0; j < lc; j++) doc[at++] = close[j];
    doc[at] = 0;
    return doc;
}

/* Walks a chain of single children; returns its length, or -1 on a bad link. */
static long chain_depth(const napi_XmlNode* n) {
    const napi_XmlNode* parent = 0;
    long depth = 0;
    for (; n; parent = n, n = n->firstChild) {
        if (n->parent != parent || n->lastChild != n->firstChild || n->nextSibling) return -1;
        depth++;
    }
    return depth;
}

typedef struct DeepRow {
    const char* what;
    const char* open;
    long opens;
    const char* close;
    long closes;
    long fail_at;
    int code;
    long depth; /* chain length of the tree on success (0: not a chain) */
} DeepRow;

static const DeepRow deep_rows[] = {
    {"a million nested elements", "<a>", DEPTH, "</a>", DEPTH, 0, NAPI_XML_PARSE_OK, DEPTH},
    {"a million with attributes and text", "<a x='1'>t", DEPTH, "</a>", DEPTH, 0, NAPI_XML_PARSE_OK, 0},
    {"a million left open", "<a>", DEPTH, "", 0, 0, NAPI_XML_PARSE_SYNTAX_ERROR, 0},
    {"a million closed by the wrong name", "<a>", DEPTH, "</b>", 1, 0, NAPI_XML_PARSE_MISMATCH_TAG, 0},
    {"a million with memory failing at the bottom", "<a>", DEPTH, "</a>", DEPTH, 2 * DEPTH - 1,
     NAPI_XML_PARSE_NO_MEMORY, 0},
    {"a million siblings left open", "<a>", 1, "<b/>", DEPTH, 0, NAPI_XML_PARSE_SYNTAX_ERROR, 0},
};

static void deep(void) {
    uint64_t i;
    for (i = 0; i < sizeof deep_rows / sizeof deep_rows[0]; i++) {
        const DeepRow* r = &deep_rows[i];
        napi_XmlTree tree;
        char* doc;
        int rc;
#ifndef XML_COUNTING
        if (r->fail_at) continue;
#endif
        doc = repeat_doc(r->open, r->opens, r->close, r->closes);
        if (!doc) {
            check_true(r->what, 0);
            continue;
        }
        reset_counts();
        fail_at = r->fail_at;
        rc = napi_parseXml(doc, &tree);
        check_u64(r->what, (uint64_t)rc, (uint64_t)r->code);
        if (rc == NAPI_XML_PARSE_OK && r->depth > 0) check_u64(r->what, (uint64_t)chain_depth(tree.root), (uint64_t)r->depth);
        if (rc != NAPI_XML_PARSE_OK) check_true(r->what, tree.root == 0);
        napi_freeXmlTree(&tree);
        free(doc);
        reset_counts();
        check_u64(r->what, (uint64_t)live_blocks, 0);
    }
    check_u64("deep nesting frees only live blocks", (uint64_t)bad_frees, 0);
}

/* A million siblings under one root, each appended in constant time. */
static void wide(void) {
    napi_XmlTree tree;
    char* doc = repeat_doc("<r>", 1, "<b/>", DEPTH);
    const napi_XmlNode* c;
    long count = 0;
    uint64_t n;
    if (!doc) return;
    n = slen(doc);
    doc[n - 4] = '<'; /* the last <b/> becomes the closing tag </r> */
    doc[n - 3] = '/';
    doc[n - 2] = 'r';
    doc[n - 1] = '>';
    check_u64("a million siblings parse", (uint64_t)napi_parseXml(doc, &tree), 0);
    if (tree.root) {
        for (c = tree.root->firstChild; c && c->parent == tree.root; c = c->nextSibling) {
            count++;
            if (!c->nextSibling && tree.root->lastChild != c) count = -1;
        }
    }
    check_u64("a million siblings: children", (uint64_t)count, DEPTH - 1);
    napi_freeXmlTree(&tree);
    free(doc);
    check_u64("a million siblings: live blocks", (uint64_t)live_blocks, 0);
}

/* Character data of every length 1..40 starting at every offset 0..15 of an
 * aligned block, ended by a tag or (after the root) by the text's end: the
 * text node holds exactly the run. */
static void text_runs(void) {
    static char buf[128] __attribute__((aligned(16)));
    int off, len, i;
    for (off = 0; off < 16; off++)
        for (len = 1; len <= 40; len++) {
            napi_XmlTree tree;
            char* d = buf + 16 - 3 + off; /* "<a>" ends just before the text */
            const napi_XmlNode* t;
            int ok = 0;
            d[0] = '<', d[1] = 'a', d[2] = '>';
            for (i = 0; i < len; i++) d[3 + i] = (char)('a' + i % 26);
            d[3 + len] = '<', d[4 + len] = '/', d[5 + len] = 'a', d[6 + len] = '>', d[7 + len] = 0;
            if (napi_parseXml(d, &tree) == NAPI_XML_PARSE_OK && (t = tree.root->firstChild) && t->text &&
                slen(t->text) == (uint64_t)len) {
                for (i = 0; i < len && t->text[i] == d[3 + i]; i++) {}
                ok = i == len;
            }
            check_true("text run of every length at every offset", ok);
            napi_freeXmlTree(&tree);
            d[3 + len] = 0; /* no closing tag: the text runs to the end */
            check_u64("text running to the end", (uint64_t)napi_parseXml(d, &tree), NAPI_XML_PARSE_SYNTAX_ERROR);
        }
}

int main(void) {
    table();
    text_runs();
    calls();
#ifdef XML_COUNTING
    failures();
#endif
    deep();
    wide();
    return check_done();
}
