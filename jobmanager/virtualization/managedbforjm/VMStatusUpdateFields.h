#pragma once
// Types of a per-VM job's state recorded as its virtual machine's status.

// What a per-VM job's update tells of its virtual machine.
struct VMUpdateFields {
    int state = 0;                   // a job state of the per-VM job (KMJobState)
    long long pseudoVMJobId = 0;     // the per-VM job; 0: none
    float currentThroughput = -1.0f; // -1.0: none
};
