// The service certificate as a card of 120 x 64 mm, ruled round: the organisation, the number,
// the photo, the name, position and subdivision, and the head's position over a line for the
// signature. The certificates report prints one card per selected employee; the card window
// prints the current employee's.
#pragma once

#include "TemplateKit.h"

struct TCertificateFields {
    QString Number, Family, Name, Patr, Photo, Position, Subdivision; // field references
};

inline void CertificateCard(TTemplate& T, TfrBandView* Band, const TCertificateFields& F) {
    const double w = 120, h = 64;
    T.Text(0, 0, w, h, QString(), TStyle().Ruled());
    T.Text(2, 2, w - 4, 6, "[Org]", TStyle().Sans().Pt(9).Bold().Center());
    T.Text(2, 9, w - 4, 7, "ПОСВІДЧЕННЯ № [" + F.Number + "]", TStyle().Pt(13).Bold().Center());
    auto* photo = static_cast<TfrPictureView*>(frCreateObject(gtPicture, QString()));
    photo->Name = QStringLiteral("Photo");
    photo->SetBounds(T.Page->pgMargins[0] + TemplateUnits(3), Band->Top + TemplateUnits(18),
                     TemplateUnits(28), TemplateUnits(36));
    photo->Memo.SetText("[" + F.Photo + "]");
    photo->Flags = flStretched | flPictRatio | flPictCenter;
    photo->FrameTyp = frftLeft | frftTop | frftRight | frftBottom;
    photo->BlobType = btBMP;
    T.Page->Objects.Add(photo);
    const double x = 35, cw = w - x - 3;
    // the name, the position and the subdivision take two lines each when they need them
    T.Text(x, 18, cw, 7, "[" + F.Family + "]", TStyle().Pt(13).Bold());
    T.Text(x, 25, cw, 9, "[" + F.Name + "] [" + F.Patr + "]", TStyle().Pt(10));
    T.Text(x, 34, cw, 4, "Посада", TStyle().Sans().Pt(7).Italic());
    T.Text(x, 37.5, cw, 8, "[" + F.Position + "]", TStyle().Pt(8));
    T.Text(x, 45.5, cw, 4, "Підрозділ", TStyle().Sans().Pt(7).Italic());
    T.Text(x, 49, cw, 7, "[" + F.Subdivision + "]", TStyle().Pt(8));
    // the head's position and the rule for the signature across the foot of the card
    TStyle pos = TStyle().Pt(8);
    pos.Align |= frtaDown;
    T.Text(2, 56, 78, 7, "[Pos]", pos);
    T.Line(82, 62, w - 86);
}
