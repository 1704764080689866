// A static library that exists only to carry a resource (see CMakeLists.txt):
// nothing in the test program refers to this function.
int TarvoTestEmbeddedUnused()
{
    return 0;
}
