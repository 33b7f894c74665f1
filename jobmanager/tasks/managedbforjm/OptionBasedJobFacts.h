#pragma once
// Types of the option-based job facts.

// The platform's job-type enumeration; 1 is a backup job.
enum KMJobType : int {};
