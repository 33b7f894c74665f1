#pragma once
// Records of the media manager's readers (NDMP hosts, mount paths,
// deduplication stores). Texts are fixed arrays emptied at construction;
// members whose meaning is the media manager's keep positional names.
#include "platform/strings/KmString.h"

struct MMNDMPHostInfo_t {
    int value1 = 0;
    char text1[1025];
    char text2[2049];
    int value2 = 0;
    char text3[33];
    int filerType = 0;   // 18: an Isilon filer
    int value3 = 0;
    int value4 = 0;
    char text4[33];
    int value5 = 0;
    int value6 = 0;

    MMNDMPHostInfo_t()
    {
        strncpy_s(text1, sizeof text1, "", sizeof text1 - 1);
        strncpy_s(text2, sizeof text2, "", sizeof text2 - 1);
        strncpy_s(text3, sizeof text3, "", sizeof text3 - 1);
        strncpy_s(text4, sizeof text4, "", sizeof text4 - 1);
    }
};

struct MMMountPath_t {
    int mountPathId = 0;
    char mountPath[4097];
    int value1 = 0;
    char text1[1025];
    char text2[2049];
    int values2[7] = {};
    long long value3 = 0;
    int values4[13] = {};

    MMMountPath_t()
    {
        strncpy_s(mountPath, sizeof mountPath, "", sizeof mountPath - 1);
        strncpy_s(text1, sizeof text1, "", sizeof text1 - 1);
        strncpy_s(text2, sizeof text2, "", sizeof text2 - 1);
    }
};

// Filled by IDXSIDBStoreDB::getInfo: the store id, its name and its flags
// word (bit 0x20000000: pruning enabled).
struct IdxSIDBStore_t {
    int storeId = 0;
    char storeName[1025];
    char text2[1025];
    int values2[4] = {};
    long long values3[3] = {};
    int values4[2] = {};
    long long values5[2] = {};
    int values6[6] = {};
    char text3[1025];
    int values7[9] = {};
    long long values8[2] = {};
    int values9[2] = {};
    long long value10 = 0;
    int flags = 0;
    long long value12 = 0;
    int value13 = 0;
    long long value14 = 0;

    IdxSIDBStore_t()
    {
        strncpy_s(storeName, sizeof storeName, "", sizeof storeName - 1);
        strncpy_s(text2, sizeof text2, "", sizeof text2 - 1);
        strncpy_s(text3, sizeof text3, "", sizeof text3 - 1);
    }
};
