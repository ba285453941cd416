// A sanitized build of the substitute game keeps the system's handling of a crash signal: a
// test that sends it SIGSEGV sees it end by that signal, as the real game would, not by the
// sanitizer's report and exit code 1. Unused when no sanitizer is linked in.
extern "C" const char *__asan_default_options()
{
    return "handle_segv=0";
}
