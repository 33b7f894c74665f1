#pragma once
// A trigger code of a job dependency. The dependency module gives the codes
// 1, 4, 8, 16, 32, 64 and 128 their meaning; any other value is carried as is.
enum JMDependencyCode : int {};
