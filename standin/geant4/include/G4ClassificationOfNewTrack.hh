#pragma once

enum G4ClassificationOfNewTrack { fUrgent = 0, fWaiting = 1, fPostpone = -1, fKill = -9 };
