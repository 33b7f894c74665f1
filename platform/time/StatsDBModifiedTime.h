#pragma once
// The modification stamp of statistics rows (the resource history's
// modifiedTime): milliseconds since the epoch, of the given time in seconds,
// or of now when it is 0. Stamps only grow within a process: a call never
// returns a stamp at or below one returned before, so rows modified one
// after the other are told apart even within a millisecond.
long long setStatsDBModifiedTime(long long secondsSinceEpoch);
