// The runtime object napi_xml: the XML reader's parser and tree freeing.
#include <napi_xml_impl.h>
