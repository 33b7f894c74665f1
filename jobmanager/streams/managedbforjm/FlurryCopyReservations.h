#pragma once
// Types of the Flurry copy reservation operations of KMManageDBForJM.
struct ArchJobStreamStatus_t;
