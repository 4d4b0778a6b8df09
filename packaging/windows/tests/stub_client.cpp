// A stand-in for zorvik_vpn.exe in the installer checks: the real client
// cannot be built here (no Qt for Windows), and the checks only need to know
// how the installer and uninstaller run it. Appends its command line to
// C:\zorvik-stub.log and exits with 0.
#include <windows.h>

#include <cstdio>

int wmain()
{
    FILE *log = _wfopen(L"C:\\zorvik-stub.log", L"a, ccs=UTF-8");
    if (!log)
        return 2;
    fwprintf(log, L"%ls\n", GetCommandLineW());
    fclose(log);
    return 0;
}
