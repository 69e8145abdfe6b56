// SPDX-License-Identifier: GPL-3.0-or-later
// What the update needs of the program around it: the settings file (it reads and
// writes only the section "版本"), the program's own file, starting the new program
// and ending this one, the frames that ending it would lose, and the message boxes.
#pragma once

#include <QString>

class Prompts;
class Settings;

class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    virtual Settings& settings() = 0;
    // The running program's file; its folder is the program folder.
    virtual QString programPath() const = 0;
    // Starts a program on its own, in its folder; false when it did not start.
    virtual bool startProgram(const QString& path) = 0;
    // Ends the program through its normal exit routine, with exit code 0.
    virtual void endProgram() = 0;
    // The frames the program holds now: ending it loses them.
    virtual int heldFrames() const = 0;
    // The message boxes, for what the user must be told.
    virtual Prompts& prompts() = 0;
};
