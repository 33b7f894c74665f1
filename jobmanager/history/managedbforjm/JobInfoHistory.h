#pragma once
// Types of the job info history operations (the family's row struct).
class DBtran;
struct JMJobInfoHistory_t;
