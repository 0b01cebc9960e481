/* Prints the tree of an XML file: xmltree FILE.
 * One line per node, indented by depth: elements with their attributes, text
 * nodes quoted, values and text raw as the reader keeps them (napi_decodeXmlText
 * turns "&amp;" and the other references into characters). Exits 1 with a message when the file cannot be read or parsed. */
#include <termcalls.h>
#include <napi_xml.h>
#include <liballoc/alloc.h>
#include <string.h>

static void print_node(const napi_XmlNode* n, long depth) {
    const napi_XmlAttribute* a;
    long i;
    for (i = 0; i < depth && i < 40; i++) napi_Output((WSTR) "  ");
    if (depth > 40) napi_Printf((WSTR) "[%ld] ", depth);
    if (n->type == NAPI_XML_NODE_TEXT) {
        napi_Printf((WSTR) "\"%s\"\n", n->text);
        return;
    }
    napi_Printf((WSTR) "<%s", n->name);
    for (a = n->attributes; a; a = a->next) napi_Printf((WSTR) " %s=\"%s\"", a->name, a->value);
    napi_Output((WSTR) ">\n");
}

/* Depth-first without recursion, so any nesting depth prints. */
static void print_tree(const napi_XmlNode* root) {
    const napi_XmlNode* n = root;
    long depth = 0;
    for (;;) {
        print_node(n, depth);
        if (n->firstChild) {
            n = n->firstChild;
            depth++;
            continue;
        }
        while (n != root && !n->nextSibling) {
            n = n->parent;
            depth--;
        }
        if (n == root) return;
        n = n->nextSibling;
    }
}

int main(int argc, char** argv) {
    NFILE* file;
    char* text;
    napi_XmlTree tree;
    int rc;
    if (argc != 2) {
        napi_Output((WSTR) "usage: xmltree FILE\n");
        return 1;
    }
    file = napi_OpenFile(argv[1]);
    if (!file) {
        napi_Printf((WSTR) "xmltree: cannot read %s\n", argv[1]);
        return 1;
    }
    /* The parser wants a zero-terminated text of its own. */
    text = (char*)malloc(file->length + 1);
    if (!text) {
        napi_CloseFile(file);
        napi_Printf((WSTR) "xmltree: %s is too large\n", argv[1]);
        return 1;
    }
    memcpy(text, file->buffer, file->length);
    text[file->length] = 0;
    napi_CloseFile(file);
    rc = napi_parseXml(text, &tree);
    free(text);
    if (rc != NAPI_XML_PARSE_OK) {
        napi_Printf((WSTR) "xmltree: %s: %s\n", argv[1], napi_describeXmlResult(rc));
        return 1;
    }
    print_tree(tree.root);
    napi_freeXmlTree(&tree);
    return 0;
}
