// rc_module_empty.cpp: the code of the resource test modules, which hold nothing but
// their compiled resources (and this marker, so that they are real modules).
extern "C" __attribute__((visibility("default"))) int RcTestModuleMarker(void) {
    return 1;
}
