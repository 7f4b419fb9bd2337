// Linked into the programs of the sanitizer build only (./game test --sanitize).
//
// System libraries loaded at run time (Mesa's GL driver, D-Bus under SDL) keep some
// memory through their own globals for as long as they are loaded, and free nothing
// when they are unloaded. Unloaded before the leak check runs at exit, that memory
// is no longer reachable from anything and is reported as a leak with no module to
// name, which no suppression can match. Keeping every library loaded lets the check
// see that memory as reachable; everything of ours is checked as before.

extern "C" int dlclose(void*) {
    return 0;
}
