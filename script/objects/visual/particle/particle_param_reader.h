// The particle sprite's records as scripts give them: the "ParticleParam" structure, whose missing
// members read as 0 (its "pfFlickness" an Array of up to two structures, its vectors structures
// with "x" and "y").
#pragma once
#include "script/objects/visual/particle/particle_record.h"

class VQSHash;

ParticleParam ReadParticleParam(const VQSHash& structure);
