# The Windows tests' CTest entries: one a group of doctest cases (name:filter),
# so that failures show by name. Used under Wine and natively alike.
set(ZORVIK_PLATFORM_TEST_GROUPS
    "elevation:*no-elevate*,*elevation*,*runas*"
    "arguments:*arguments*"
    "theme:*title bar*"
    "dpi:*dpi*"
    "resources:*version resource*"
    "device:*device information*"
    "proxy:*system proxy*"
    "process:*child process*"
    "lock:*lock file*"
    "session:*session end*")
