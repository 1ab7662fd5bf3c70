#pragma once

#include <QList>
#include <QString>

// The first-run tour's slides: the same six for everyone, then two or three about what the
// user's role does most.
namespace OnboardingSlides {

struct Slide {
    QString glyph;
    QString title;
    QString text;
    bool operator==(const Slide &other) const = default;
};

// The common slides followed by the role's own; a student, a guest, an unknown role and no
// role get the student's.
QList<Slide> build_slides(const QString &role);

} // namespace OnboardingSlides
