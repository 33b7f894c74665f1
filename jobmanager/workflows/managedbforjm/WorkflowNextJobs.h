#pragma once
// Types of the next-job procedures topic of KMManageDBForJM: the procedures'
// row structs.
#include <list>

struct JMGetNextJobsToSnapTapeForWF_t;
struct JMGetNextJobsForFDCWF_t;
struct JMGetJobsPossibleToSnapTapeWF_t;
