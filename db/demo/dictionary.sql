/* Demo rows of the dictionary database: descriptions of a few commitment attributes and two
   filter commands. */
insert into DOC_DICIONARIO_TABELA (ID_TBL, NOME_TBL, DESCRICAO_TBL) values (1, 'DESPES', 'Empenhos');
insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (1, 1, 'CODIF', 'Fornecedor');
insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (2, 1, 'VADEM', 'Valor empenhado');
insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (3, 1, 'DATAE', 'Data do empenho');
insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (1, 1, 'Empenhos do fornecedor', 'E.CODIF ?');
insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (2, 2, 'Empenhos com valor', 'E.VADEM > 0');
