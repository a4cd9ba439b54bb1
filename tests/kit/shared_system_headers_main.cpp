// Only here to give the shared precompiled header of the tests a target of its own.
int main()
{
    return 0;
}
