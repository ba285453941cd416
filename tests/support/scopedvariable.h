/*
 * Changes one environment variable and puts its former state back on destruction. wasSet tells a
 * variable that was unset from one that was empty. Only the pointer to the name is kept, so the
 * name must outlive the object.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets or unsets an environment variable until the end of the scope.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value, bool set = true)
        : name(name), wasSet(qEnvironmentVariableIsSet(name)), previous(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name;
    bool wasSet;
    QByteArray previous;
};
