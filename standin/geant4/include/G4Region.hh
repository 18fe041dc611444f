#pragma once

class G4Region {};
