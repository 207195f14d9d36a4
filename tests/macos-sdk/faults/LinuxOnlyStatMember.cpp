// A fault the Darwin check must catch: st_mtim is glibc's name (POSIX.1-2008) for the modification
// time; Darwin's struct stat calls it st_mtimespec, so this does not build on a Mac.
#include <sys/stat.h>

long long modifiedNs(const char* path) {
    struct stat info {};
    ::stat(path, &info);
    return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}
