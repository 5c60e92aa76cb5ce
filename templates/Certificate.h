// The service certificate as a card 120 mm wide, ruled round: the organisation, the number,
// the photo, the name, position and subdivision, and the head's position over a line for the
// signature. The certificates report prints one card per selected employee; the card window
// prints the current employee's.
#pragma once

#include "TemplateKit.h"

struct TCertificateFields {
    QString Number, Family, Name, Patr, Photo, Position, Subdivision; // field references
};

// A card in bands of Type (btReportTitle, or btMasterData over DataSet): the top holds the
// organisation in as many lines as its name takes, the card growing with it; the rest, 56 mm,
// follows in a band of its own (a child band, or a master data band without a dataset of its
// own, which prints with each record and on the same page as the top). A card without a
// number has a rule to write it on.
inline void CertificateCard(TTemplate& T, int Type, const QString& DataSet,
                            const TCertificateFields& F) {
    const double w = 120, h = 56, gap = Type == btMasterData ? 6 : 0;
    TStyle frame = TStyle().Stretched();
    frame.Frame = frftLeft | frftTop | frftRight;
    T.Band(Type, 8, DataSet)->Flags |= flStretched;
    T.Text(0, 0, w, 8, QString(), frame);
    T.Text(2, 2, w - 4, 6, "[Org]", TStyle().Sans().Pt(9).Bold().Center().Stretched());
    TfrBandView* rest = Type == btMasterData ? T.Band(btMasterData, h + gap) : T.Child(h + gap);
    frame.Frame = frftLeft | frftBottom | frftRight;
    frame.Stretch = false;
    T.Text(0, 0, w, h, QString(), frame);
    T.Text(2, 1, w - 4, 7,
           "ПОСВІДЧЕННЯ № [IF(LENGTH(" + F.Number + ") > 0, " + F.Number + ", '__________')]",
           TStyle().Pt(13).Bold().Center());
    auto* photo = static_cast<TfrPictureView*>(frCreateObject(gtPicture, QString()));
    photo->Name = QStringLiteral("Photo");
    photo->SetBounds(T.Page->pgMargins[0] + TemplateUnits(3), rest->Top + TemplateUnits(10),
                     TemplateUnits(28), TemplateUnits(36));
    photo->Memo.SetText("[" + F.Photo + "]");
    photo->Flags = flStretched | flPictRatio | flPictCenter;
    photo->FrameTyp = frftLeft | frftTop | frftRight | frftBottom;
    photo->BlobType = btBMP;
    T.Page->Objects.Add(photo);
    const double x = 35, cw = w - x - 3;
    // the name, the position and the subdivision take two lines each when they need them
    T.Text(x, 10, cw, 7, "[" + F.Family + "]", TStyle().Pt(13).Bold());
    T.Text(x, 17, cw, 9, "[" + F.Name + "] [" + F.Patr + "]", TStyle().Pt(10));
    T.Text(x, 26, cw, 4, "Посада", TStyle().Sans().Pt(7).Italic());
    T.Text(x, 29.5, cw, 8, "[" + F.Position + "]", TStyle().Pt(8));
    T.Text(x, 37.5, cw, 4, "Підрозділ", TStyle().Sans().Pt(7).Italic());
    T.Text(x, 41, cw, 6.5, "[" + F.Subdivision + "]", TStyle().Pt(8));
    // the head's position and the rule for the signature across the foot of the card
    TStyle pos = TStyle().Pt(8);
    pos.Align |= frtaDown;
    T.Text(2, 47.5, 86, 8, "[Pos]", pos);
    T.Line(90, 54, w - 94);
}
