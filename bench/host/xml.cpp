// The XML reader (napi_xml with rtcore and the kit's allocator, all renamed
// nrv_*) against pugixml, tinyxml2 and expat on the documents named on the
// command line. Per parser and document: parse time (the benchmark's manual
// time, with the document's size as bytes processed) and the time of freeing
// the tree (counter free_s), both on the thread's CPU clock (--clock=wall: the
// wall clock). With --peak, instead, each parse runs in a child
// process of its own and the growth of its resident set is printed (see
// peak_report).
#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <napi_xml.h>

extern "C" {
int nrv_napi_parseXml(const char* xmlText, napi_XmlTree* outTree);
void nrv_napi_freeXmlTree(napi_XmlTree* tree);
}

namespace {

struct Document {
    std::string name;
    std::string text;  // zero-terminated by std::string
};

// One parser: parse returns a handle to what it built (null on failure),
// release frees it.
struct Parser {
    const char* name;
    std::function<void*(const std::string&)> parse;
    std::function<void(void*)> release;
};

struct Counts {
    long elements = 0, chars = 0;
};

const std::vector<Parser>& parsers() {
    static const std::vector<Parser> all = {
        {"ours",
         [](const std::string& s) -> void* {
             auto* t = new napi_XmlTree{nullptr};
             if (nrv_napi_parseXml(s.c_str(), t) != NAPI_XML_PARSE_OK) {
                 delete t;
                 return nullptr;
             }
             return t;
         },
         [](void* p) {
             nrv_napi_freeXmlTree((napi_XmlTree*)p);
             delete (napi_XmlTree*)p;
         }},
        {"pugixml",
         [](const std::string& s) -> void* {
             auto* d = new pugi::xml_document;
             if (!d->load_buffer(s.data(), s.size())) {
                 delete d;
                 return nullptr;
             }
             return d;
         },
         [](void* p) { delete (pugi::xml_document*)p; }},
        {"tinyxml2",
         [](const std::string& s) -> void* {
             auto* d = new tinyxml2::XMLDocument;
             if (d->Parse(s.data(), s.size()) != tinyxml2::XML_SUCCESS) {
                 delete d;
                 return nullptr;
             }
             return d;
         },
         [](void* p) { delete (tinyxml2::XMLDocument*)p; }},
        // Expat builds no tree: the handlers count what a tree would hold.
        {"expat",
         [](const std::string& s) -> void* {
             XML_Parser x = XML_ParserCreate(nullptr);
             static Counts counts;
             XML_SetUserData(x, &counts);
             XML_SetElementHandler(
                 x, [](void* u, const XML_Char*, const XML_Char**) { ((Counts*)u)->elements++; },
                 [](void*, const XML_Char*) {});
             XML_SetCharacterDataHandler(x, [](void* u, const XML_Char*, int n) { ((Counts*)u)->chars += n; });
             if (XML_Parse(x, s.data(), (int)s.size(), 1) != XML_STATUS_OK) {
                 XML_ParserFree(x);
                 return nullptr;
             }
             return x;
         },
         [](void* p) { XML_ParserFree((XML_Parser)p); }},
    };
    return all;
}

clockid_t g_clock = CLOCK_THREAD_CPUTIME_ID;

double now() {
    timespec t;
    clock_gettime(g_clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void BM_xml(benchmark::State& st, const Parser* p, const Document* doc) {
    double free_total = 0;
    for (auto _ : st) {
        double t0 = now();
        void* tree = p->parse(doc->text);
        st.SetIterationTime(now() - t0);
        if (!tree) {
            st.SkipWithError("the document was not accepted");
            break;
        }
        double t1 = now();
        p->release(tree);
        free_total += now() - t1;
    }
    st.SetBytesProcessed((int64_t)(st.iterations() * doc->text.size()));
    st.counters["free_s"] = benchmark::Counter(free_total, benchmark::Counter::kAvgIterations);
}

long status_kb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    size_t n = strlen(field);
    while (std::getline(f, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':') return atol(line.c_str() + n + 1);
    return -1;
}

// Growth of the resident set from the start of the parse to its peak, in a
// child process so that nothing else shares the peak. Free heap memory left
// from reading the document is given back first, so that no parser finds
// pages already resident. The time of this first parse in a fresh process
// comes last on the line:
//   peak <parser> <document> <bytes> <seconds>
int peak_report(const std::vector<Document>& docs) {
    for (const Document& d : docs)
        for (const Parser& p : parsers()) {
            fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                malloc_trim(0);
                std::ofstream("/proc/self/clear_refs") << "5";  // peak := current
                long base = status_kb("VmRSS");
                double t0 = now();
                void* tree = p.parse(d.text);
                double t = now() - t0;
                long peak = status_kb("VmHWM");
                if (!tree || base < 0 || peak < 0) _exit(1);
                printf("peak %s %s %ld %.9f\n", p.name, d.name.c_str(), (peak - base) * 1024, t);
                fflush(stdout);
                _exit(0);
            }
            int status;
            if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "bench_xml: %s could not measure %s\n", p.name, d.name.c_str());
                return 1;
            }
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool peak = false;
    std::vector<Document> docs;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--peak")) {  // after Initialize: its flags are gone
            peak = true;
            continue;
        }
        if (!strncmp(argv[i], "--clock=", 8)) {
            g_clock = strcmp(argv[i] + 8, "wall") ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC;
            continue;
        }
        std::ifstream f(argv[i], std::ios::binary);
        if (!f) {
            fprintf(stderr, "bench_xml: cannot read %s\n", argv[i]);
            return 2;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        docs.push_back({name.substr(0, name.find('.')), ss.str()});
    }
    if (docs.empty()) {
        fprintf(stderr, "usage: bench_xml [--peak] [--clock=cpu|wall] [benchmark options] DOCUMENT.xml...\n");
        return 2;
    }
    if (peak) return peak_report(docs);
    for (const Document& d : docs)
        for (const Parser& p : parsers())
            benchmark::RegisterBenchmark(("xml/" + d.name + "/" + p.name).c_str(), BM_xml, &p, &d)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
