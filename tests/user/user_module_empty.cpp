// user_module_empty.cpp: the code of the dialog test modules, which hold nothing but
// their compiled dialog templates (and this marker, so that they are real modules).
extern "C" __attribute__((visibility("default"))) int UserTestModuleMarker(void) {
    return 1;
}
