// A library for regsvr32's tests without either entry point.

extern "C" __attribute__((visibility("default"))) int Regsvr32NoEntry()
{
    return 0;
}
