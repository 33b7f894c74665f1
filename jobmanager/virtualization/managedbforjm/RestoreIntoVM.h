#pragma once
// Types of the restore into a virtual machine (Revivo): the phase a Revivo
// job is in, as the platform numbers it.
enum JMRevivoJobPhase : int {};
