#pragma once

// Sets QLocale's default for a test and restores the one before when it goes.

#include <QLocale>

class TLocaleGuard
{
public:
    explicit TLocaleGuard(const QLocale &iLocale) { QLocale::setDefault(iLocale); }
    ~TLocaleGuard() { QLocale::setDefault(FSaved); }
    TLocaleGuard(const TLocaleGuard &) = delete;
    TLocaleGuard &operator=(const TLocaleGuard &) = delete;

private:
    QLocale FSaved;
};
