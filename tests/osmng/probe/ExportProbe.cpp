// A shared library built as the module is (hidden visibility, the lock library
// linked whole), so the export test can read which lock symbols it exports.
int KestrumExportProbeHidden() { return 1; }
