#pragma once

#include <QString>
#include <QStringList>

// The time-stretch program of the track export (SoundTouch's soundstretch)
// and how it is called. GUI thread only.
namespace soundstretchProgram {

// The program to start: the preference's path (general::strLibLocation)
// when general::boolExternalLib is set, taken as it stands (a relative or
// missing path then fails to launch, with the system's reason); otherwise the
// file "soundstretch" beside the executable, and when there is none there,
// the installed program, looked for only in the system's program folders so
// that the path is absolute and no working folder or PATH entry can put
// another program in its place. Empty when none is found.
QString path();

// The folders searched for the installed program, in order.
QStringList installedFolders();

// The four arguments: input WAV, output WAV, "-tempo=" with the tempo change
// in percent and "-pitch=" with the pitch change in semitones.
QStringList arguments(const QString& input, const QString& output, double tempoChange,
                      double pitchChange);

}  // namespace soundstretchProgram
