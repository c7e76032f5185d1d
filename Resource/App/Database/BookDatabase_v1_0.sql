-- The library database as the application ships it. The first start adds
-- the columns and the download table that later versions brought, so these
-- declarations stay as the oldest files have them. FileID and GroupID are
-- never given twice: the annotation rows of a deleted book must not come
-- back to a new one.
CREATE TABLE [FileInfo] (
  [FileID] integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  [FilePath] text NOT NULL,
  [FileFormat] text,
  [GroupID] integer,
  [OrderInGroup] integer,
  [FileSourceID] integer,
  [DateAdded] text,
  [Title] text,
  [Author] text,
  [Publisher] text,
  [PublishDate] text,
  [TotalPageCount] integer,
  [FileSize] integer,
  [CoverPath] text,
  [IDentifier] text
);
CREATE TABLE [FileGroupInfo] (
  [GroupID] integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  [GroupName] text,
  [GroupOrderType] integer,
  [GroupOrder] integer
);
CREATE TABLE [FileHistoryInfo] (
  [FileID] integer NOT NULL,
  [LastReadingMode] integer,
  [LastParaIndex] integer,
  [LastElemIndex] integer,
  [LastPageNumber] integer,
  [LastReflowScale] real,
  [LastFixedScale] real,
  [LastReadingTime] text
);
CREATE TABLE [FileCropInfo] (
  [FileID] integer NOT NULL,
  [PageCropType] integer,
  [ParityEnabled] integer,
  [PageCropOddX] real,
  [PageCropOddY] real,
  [PageCropOddWidth] real,
  [PageCropOddHeight] real,
  [PageCropEvenX] real,
  [PageCropEvenY] real,
  [PageCropEvenWidth] real,
  [PageCropEvenHeight] real
);
INSERT INTO FileGroupInfo (GroupID, GroupName, GroupOrderType, GroupOrder) VALUES (1, 'Local', 0, 0);
INSERT INTO FileGroupInfo (GroupID, GroupName, GroupOrderType, GroupOrder) VALUES (2, 'Download', 0, 1);
