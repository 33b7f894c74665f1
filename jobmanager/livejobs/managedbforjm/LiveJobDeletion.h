#pragma once
// Types of the live-job deleters.
class DBtran;
