#include "resources/store.h"

// The blocks themselves are defined in the generated blobs.S.
extern "C" {
extern const resources::ResourceBlob sb_clip_01;
extern const resources::ResourceBlob sb_clip_02;
extern const resources::ResourceBlob sb_clip_03;
extern const resources::ResourceBlob sb_clip_04;
extern const resources::ResourceBlob sb_clip_05;
extern const resources::ResourceBlob sb_clip_06;
extern const resources::ResourceBlob sb_clip_07;
extern const resources::ResourceBlob sb_clip_08;
extern const resources::ResourceBlob sb_clip_09;
extern const resources::ResourceBlob sb_clip_10;
extern const resources::ResourceBlob sb_clip_11;
extern const resources::ResourceBlob sb_clip_12;
extern const resources::ResourceBlob sb_clip_13;
extern const resources::ResourceBlob sb_clip_14;
extern const resources::ResourceBlob sb_clip_15;
extern const resources::ResourceBlob sb_clip_16;
extern const resources::ResourceBlob sb_clip_17;
extern const resources::ResourceBlob sb_clip_18;
extern const resources::ResourceBlob sb_clip_19;
extern const resources::ResourceBlob sb_clip_20;
extern const resources::ResourceBlob sb_clip_21;
extern const resources::ResourceBlob sb_clip_22;
extern const resources::ResourceBlob sb_clip_23;
extern const resources::ResourceBlob sb_clip_24;
extern const resources::ResourceBlob sb_clip_25;
extern const resources::ResourceBlob sb_clip_26;
extern const resources::ResourceBlob sb_clip_27;
extern const resources::ResourceBlob sb_clip_28;
extern const resources::ResourceBlob sb_clip_29;
extern const resources::ResourceBlob sb_clip_30;
extern const resources::ResourceBlob sb_clip_31;
extern const resources::ResourceBlob sb_clip_32;
extern const resources::ResourceBlob sb_clip_33;
extern const resources::ResourceBlob sb_clip_34;
extern const resources::ResourceBlob sb_clip_35;
extern const resources::ResourceBlob sb_clip_36;
extern const resources::ResourceBlob sb_clip_37;
extern const resources::ResourceBlob sb_clip_38;
extern const resources::ResourceBlob sb_clip_39;
extern const resources::ResourceBlob sb_clip_40;
extern const resources::ResourceBlob sb_clip_42;
extern const resources::ResourceBlob sb_clip_43;
extern const resources::ResourceBlob sb_clip_44;
extern const resources::ResourceBlob sb_clip_45;
extern const resources::ResourceBlob sb_clip_46;
extern const resources::ResourceBlob sb_clip_47;
extern const resources::ResourceBlob sb_clip_48;
extern const resources::ResourceBlob sb_clip_49;
extern const resources::ResourceBlob sb_clip_50;
extern const resources::ResourceBlob sb_clip_51;
extern const resources::ResourceBlob sb_clip_52;
extern const resources::ResourceBlob sb_clip_53;
extern const resources::ResourceBlob sb_clip_54;
extern const resources::ResourceBlob sb_clip_55;
extern const resources::ResourceBlob sb_clip_56;
extern const resources::ResourceBlob sb_clip_57;
extern const resources::ResourceBlob sb_clip_58;
extern const resources::ResourceBlob sb_clip_59;
extern const resources::ResourceBlob sb_clip_60;
extern const resources::ResourceBlob sb_clip_61;
extern const resources::ResourceBlob sb_clip_62;
extern const resources::ResourceBlob sb_clip_63;
extern const resources::ResourceBlob sb_clip_64;
extern const resources::ResourceBlob sb_clip_65;
extern const resources::ResourceBlob sb_clip_66;
extern const resources::ResourceBlob sb_clip_67;
extern const resources::ResourceBlob sb_clip_68;
extern const resources::ResourceBlob sb_clip_69;
extern const resources::ResourceBlob sb_clip_70;
extern const resources::ResourceBlob sb_clip_71;
extern const resources::ResourceBlob sb_clip_72;
extern const resources::ResourceBlob sb_clip_73;
extern const resources::ResourceBlob sb_clip_74;
extern const resources::ResourceBlob sb_clip_75;
extern const resources::ResourceBlob sb_clip_76;
extern const resources::ResourceBlob sb_clip_77;
extern const resources::ResourceBlob sb_clip_78;
extern const resources::ResourceBlob sb_clip_79;
extern const resources::ResourceBlob sb_clip_80;
extern const resources::ResourceBlob sb_clip_81;
extern const resources::ResourceBlob sb_clip_82;
extern const resources::ResourceBlob sb_clip_83;
extern const resources::ResourceBlob sb_clip_84;
extern const resources::ResourceBlob sb_clip_85;
extern const resources::ResourceBlob sb_clip_86;
extern const resources::ResourceBlob sb_clip_87;
extern const resources::ResourceBlob sb_clip_88;
extern const resources::ResourceBlob sb_clip_89;
extern const resources::ResourceBlob sb_clip_90;
extern const resources::ResourceBlob sb_slide_4_1;
extern const resources::ResourceBlob sb_slide_4_2;
extern const resources::ResourceBlob sb_slide_4_3;
extern const resources::ResourceBlob sb_slide_4_4;
extern const resources::ResourceBlob sb_slide_4_5;
extern const resources::ResourceBlob sb_slide_4_6;
extern const resources::ResourceBlob sb_slide_4_7;
extern const resources::ResourceBlob sb_slide_5_1;
extern const resources::ResourceBlob sb_slide_5_2;
extern const resources::ResourceBlob sb_slide_5_3;
extern const resources::ResourceBlob sb_slide_5_4;
extern const resources::ResourceBlob sb_slide_5_5;
extern const resources::ResourceBlob sb_slide_5_6;
extern const resources::ResourceBlob sb_slide_5_7;
extern const resources::ResourceBlob sb_slide_6_1;
extern const resources::ResourceBlob sb_slide_6_2;
extern const resources::ResourceBlob sb_slide_6_3;
extern const resources::ResourceBlob sb_slide_6_4;
extern const resources::ResourceBlob sb_slide_6_5;
extern const resources::ResourceBlob sb_slide_6_6;
extern const resources::ResourceBlob sb_slide_6_7;
extern const resources::ResourceBlob sb_tray_icon_image;
extern const resources::ResourceBlob sb_audio_library_image;
extern const resources::LayoutPicture sb_picture_01;
extern const resources::LayoutPicture sb_picture_02;
extern const resources::LayoutPicture sb_picture_07;
extern const resources::LayoutPicture sb_picture_08;
extern const resources::LayoutPicture sb_picture_09;
extern const resources::LayoutPicture sb_picture_10;
extern const resources::LayoutPicture sb_picture_11;
extern const resources::LayoutPicture sb_picture_12;
}

namespace resources {

namespace {

const ResourceBlob* const kClipBlocks[91] = {
    nullptr,     &sb_clip_01, &sb_clip_02, &sb_clip_03, &sb_clip_04, &sb_clip_05, &sb_clip_06,
    &sb_clip_07, &sb_clip_08, &sb_clip_09, &sb_clip_10, &sb_clip_11, &sb_clip_12, &sb_clip_13,
    &sb_clip_14, &sb_clip_15, &sb_clip_16, &sb_clip_17, &sb_clip_18, &sb_clip_19, &sb_clip_20,
    &sb_clip_21, &sb_clip_22, &sb_clip_23, &sb_clip_24, &sb_clip_25, &sb_clip_26, &sb_clip_27,
    &sb_clip_28, &sb_clip_29, &sb_clip_30, &sb_clip_31, &sb_clip_32, &sb_clip_33, &sb_clip_34,
    &sb_clip_35, &sb_clip_36, &sb_clip_37, &sb_clip_38, &sb_clip_39, &sb_clip_40,
    &sb_clip_28,  // shares the block of 按钮28
    &sb_clip_42, &sb_clip_43, &sb_clip_44, &sb_clip_45, &sb_clip_46, &sb_clip_47, &sb_clip_48,
    &sb_clip_49, &sb_clip_50, &sb_clip_51, &sb_clip_52, &sb_clip_53, &sb_clip_54, &sb_clip_55,
    &sb_clip_56, &sb_clip_57, &sb_clip_58, &sb_clip_59, &sb_clip_60, &sb_clip_61, &sb_clip_62,
    &sb_clip_63, &sb_clip_64, &sb_clip_65, &sb_clip_66, &sb_clip_67, &sb_clip_68, &sb_clip_69,
    &sb_clip_70, &sb_clip_71, &sb_clip_72, &sb_clip_73, &sb_clip_74, &sb_clip_75, &sb_clip_76,
    &sb_clip_77, &sb_clip_78, &sb_clip_79, &sb_clip_80, &sb_clip_81, &sb_clip_82, &sb_clip_83,
    &sb_clip_84, &sb_clip_85, &sb_clip_86, &sb_clip_87, &sb_clip_88, &sb_clip_89, &sb_clip_90,
};

const ResourceBlob* const kSlides[3][7] = {
    {&sb_slide_4_1, &sb_slide_4_2, &sb_slide_4_3, &sb_slide_4_4, &sb_slide_4_5, &sb_slide_4_6,
     &sb_slide_4_7},
    {&sb_slide_5_1, &sb_slide_5_2, &sb_slide_5_3, &sb_slide_5_4, &sb_slide_5_5, &sb_slide_5_6,
     &sb_slide_5_7},
    {&sb_slide_6_1, &sb_slide_6_2, &sb_slide_6_3, &sb_slide_6_4, &sb_slide_6_5, &sb_slide_6_6,
     &sb_slide_6_7},
};

}  // namespace

const ResourceBlob& ClipBlock(int button) { return *kClipBlocks[button]; }

const ResourceBlob& Slide(int box, int k) { return *kSlides[box - 4][k - 1]; }

const ResourceBlob& TrayIconImage() { return sb_tray_icon_image; }

const ResourceBlob& AudioLibraryImage() { return sb_audio_library_image; }

const LayoutPicture* LayoutPictureOf(int box) {
    switch (box) {
        case 1:
            return &sb_picture_01;
        case 2:
            return &sb_picture_02;
        case 7:
            return &sb_picture_07;
        case 8:
            return &sb_picture_08;
        case 9:
            return &sb_picture_09;
        case 10:
            return &sb_picture_10;
        case 11:
            return &sb_picture_11;
        case 12:
            return &sb_picture_12;
        default:
            return nullptr;
    }
}

}  // namespace resources
